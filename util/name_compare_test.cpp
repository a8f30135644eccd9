#include "util/name_compare.h"

#include <gtest/gtest.h>
