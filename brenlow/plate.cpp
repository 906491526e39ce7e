// The plates of the mask types and the openings cut on them, in the SMDF's
// millimetres.
#include "brenlow/plate.h"

#include "optics/classify.h"

bool onplate(const objq* q, int Minst, double flange, double beam, double slide)
{
    plate g;
    return !cutter_plate(Minst, flange, &g) || cut_on_plate(q, g, beam, slide);
}
