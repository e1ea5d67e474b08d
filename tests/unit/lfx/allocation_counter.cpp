// The one file of this test program that defines the replaced operators new and delete.
#include "tests/support/allocation_counter_definitions.h"
