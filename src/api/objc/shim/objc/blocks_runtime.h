// GNUstep looks for the blocks runtime here; the GCC runtime lacks it.
#include <Block.h>
