// Where the saver's figure lies in a screenshot, as measure_figure finds it, for the tests in
// shell: `convert SHOT ppm:- | figure_centre` prints "X Y" in the picture's pixels. Anything but
// a binary PPM on standard input ends it with 1 and a line on standard error.
#include <iostream>
#include <iterator>
#include <string>

#include "support/figure.h"
#include "support/ppm.h"

int main() {
    const std::string bytes{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const auto picture = support::parse_ppm(bytes);
    if (!picture) {
        std::cerr << "figure_centre: standard input is not a binary PPM picture\n";
        return 1;
    }
    const support::figure f = support::measure_figure(*picture);
    std::cout << f.centre_x << ' ' << f.centre_y << '\n';
    return 0;
}
