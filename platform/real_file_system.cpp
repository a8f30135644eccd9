#include "platform/real_file_system.h"
