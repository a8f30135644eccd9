#include "renaming/apply_renames.h"

#include <gtest/gtest.h>
