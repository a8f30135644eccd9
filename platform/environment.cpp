#include "platform/environment.h"
