// The one set of configured values.
#include "settings.h"

Settings settings;
