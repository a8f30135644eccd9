#include "util/encoded_name.h"

#include <gtest/gtest.h>
