// The program's entry point.
#include "app.h"

int main() {
    return runVintrelNotes();
}
