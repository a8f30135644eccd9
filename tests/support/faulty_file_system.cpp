#include "tests/support/faulty_file_system.h"
