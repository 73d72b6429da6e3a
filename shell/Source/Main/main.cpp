#include "Main/COskelMain.h"

int main(int argc, char** argv) {
    return oskel_main(argc, argv);
}
