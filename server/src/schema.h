#pragma once

#include "database.h"

namespace korvane::server {

// Creates the tables on first start; later starts find them in place.
void create_schema(Database &db);

}  // namespace korvane::server
