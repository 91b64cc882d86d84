// The block-diagram picture of the sweep panel.
#pragma once

namespace qsrc {

// Makes the picture's bitmap, puts it into the picture control and discards
// the bitmap again. Returns 0 or the first negative status.
int putSweepPicture(int panel, int picture);

}  // namespace qsrc
