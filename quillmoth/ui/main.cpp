// SPDX-License-Identifier: MIT
#include "quillmoth/ui/quillmoth_app.h"

using quillmoth::CQuillmothApp;

// Runs the main window until it closes, then exits with 0.
int main(int argc, char** argv) {
    CQuillmothApp app(argc, argv);
    app.InitInstance();
    return 0;
}
