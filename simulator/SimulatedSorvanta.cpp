#include "simulator/SimulatedSorvanta.h"
