// Prints the native result of every calibration case of a case file, as the
// Java comparison test prints the Java results of the same cases. A case of
// a method without a dump is an error: the comparison would prove nothing.
// Arguments: the case file, the directory of the test-output files, the
// message catalogue.
#include <iostream>

#include "CalibrationDump.h"

int main(int argc, char** argv) {
    using namespace bridge_dump;
    if (argc != 4) {
        std::cerr << "usage: calibration_dump <cases> <output directory> <catalogue>\n";
        return 2;
    }
    try {
        const std::u16string catalogue = trel::platform::Utf8ToUtf16(argv[3]);
        if (InitMessages(catalogue.c_str()) != 1) {
            std::cerr << "catalogue not loaded\n";
            return 1;
        }
        for (const Case& c : ReadCases(argv[1])) {
            std::cout << "case " << c.name << "\n";
            auto handler = Handlers().find(c.method);
            if (handler == Handlers().end()) {
                std::cerr << "no dump for the method " << c.method << "\n";
                return 1;
            }
            const std::string out = std::string(argv[2]) + "/cpp-" + c.name + ".txt";
            SetTestOutputPath(trel::platform::Utf8ToUtf16(out).c_str());
            Printer p;
            handler->second(c, p);
            SetTestOutputPath(nullptr);
            std::cout << p.Text();
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
