// zoralt: the launcher. The desktop window and its page are not in this build yet; until they
// are, the backend is reached through zoralt-call.
#include <iostream>

#include "app/package_info.h"

int main() {
    std::cerr << zoralt::kPackage.product_name << ' ' << zoralt::kPackage.version
              << ": the launcher window is not part of this build yet; use zoralt-call to run commands.\n";
    return 1;
}
