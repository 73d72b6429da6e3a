#include "Main/COskelMain.h"

int main(int argc, char** argv) {
    oskel_main(argc, argv);
}
