#include "platform/text_decoding.h"
