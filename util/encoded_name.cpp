#include "util/encoded_name.h"
