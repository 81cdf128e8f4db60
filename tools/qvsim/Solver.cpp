#include "Solver.h"

#include "Simulator.h"

SolveResult SolveStage(const SolveOptions&) {
    return {};
}
