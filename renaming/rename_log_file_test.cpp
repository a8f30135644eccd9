#include "renaming/rename_log_file.h"

#include <gtest/gtest.h>
