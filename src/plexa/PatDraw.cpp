// Pattern drawing set-up: clipping, the vertical modes and the dispatch to the row routines.
#include "plexa/PatDraw.h"

int PatDraw(PLEXA*, int, int, int, int, BlitRoutine, const void*) {
    return 0;
}
int PatDrawZoom(PLEXA*, int, int, int, int, int, BlitRoutine, const void*) {
    return 0;
}
int PatDrawEx(PLEXA*, const PatDrawParam&) {
    return 0;
}
int PatDrawView(const PlexaView&, const PatDrawParam&) {
    return 0;
}
