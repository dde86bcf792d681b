// The layer's test program ends the layer after its last test.
#include "support/VectorLayerEnvironment.h"
