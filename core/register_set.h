#pragma once

// The numeric settings read from the controls. The defaults are the controls' initial state.
// The scan range fields are 1-based and inclusive (a choice showing "0".."9" gives 1..10).
struct RegisterSet {
    int COLSTART = 1;
    int ROWSTART = 1;
    int COLEND = 10;
    int ROWEND = 10;
    int WAITCOL = 5;   // wait between column measurements, 10 us steps, 12 bits sent
    int WAITROW = 1;   // wait between row measurements, 10 us steps, 12 bits sent
    int PWRI = 1;
    int SINF = 7;
    int SINA = 63;
    int PCO = 151;
    int DACREF = 2;
    int GCO = 2;
    int updateRate = 2;  // timer period in ms; not sent to the board
    int thresh = 0;      // processing parameters; not sent to the board
    int stretch = 1;
    int filt = 1;

    bool operator==(const RegisterSet&) const = default;
};
