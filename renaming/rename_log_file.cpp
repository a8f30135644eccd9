#include "renaming/rename_log_file.h"
