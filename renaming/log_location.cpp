#include "renaming/log_location.h"
