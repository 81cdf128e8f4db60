// Sprite requests: filling an extended draw request step by step, and the fade masks.
#include "plexa/SpriteRequest.h"
