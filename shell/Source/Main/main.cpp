#include "Main/COskelMain.h"

int main(int argc, char** argv) {
    // A start whose steps failed must not look like a clean run to whoever
    // started the process; the steps have said why.
    COskelMain::SetResultCode(kGameResultFailed, 1);
    oskel_main(argc, argv);
}
