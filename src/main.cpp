/*
 * Runs the program and turns its outcome into the process's exit status.
 */
#include "cli/run_driver.h"

int main(int argc, char* argv[]) {
    return orvdex::exit_status(orvdex::run(argc, argv));
}
