#include "renaming/rollback_renames.h"

#include <gtest/gtest.h>
