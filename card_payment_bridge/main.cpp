/*
 * Hands the command line to RunBridge and returns its result.
 */
#include "bridgemain.h"

int main(int argc, char *argv[])
{
    return bridge::RunBridge(argc, argv);
}
