#include <gtest/gtest.h>

#include "address_rules.h"
