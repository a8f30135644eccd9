#include "platform/name_codec.h"
