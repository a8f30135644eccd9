#include "util/name_compare.h"
