#include "renaming/rollback_renames.h"
