#include "platform/real_file_system.h"

#include <gtest/gtest.h>
