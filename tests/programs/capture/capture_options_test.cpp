/*
 * Tests capture::parse_capture_options against two tables. Accepted argument lists must yield
 * options equal, field by field, to the documented defaults with the row's change applied. Refused
 * lists must yield no options and a single error line that starts with the program's name, holds
 * no newline or escape byte, and contains every piece the row names. The read helper turns strings
 * into an argv of C strings and collects the error text beside the optional result.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "programs/capture/capture_options.h"

// The tables follow the options as vellomar-capture(1) and the README give them.
namespace {

using capture::capture_options;
using arguments = std::vector<std::string>;

// options stays empty on a refusal, and error then holds the line that explains it.
struct reading {
    std::optional<capture_options> options;
    std::string error;
};

// argv has no program name in front: the first given string is read as an option, which is why a
// lone '--bogus' is refused. The pointers point into given, which outlives the call.
reading read(const arguments& given) {
    std::vector<const char*> argv;
    for (const std::string& a : given) argv.push_back(a.c_str());
    reading r;
    r.options = capture::parse_capture_options(static_cast<int>(argv.size()), argv.data(), r.error);
    return r;
}

// Quotes each argument so that empty strings and spaces show in failure output; an empty list
// prints as (nothing).
std::string shown(const arguments& given) {
    std::string text;
    for (const std::string& a : given) text += " '" + a + "'";
    return text.empty() ? "(nothing)" : text;
}

// 800x600, 60 ticks, the clock's seed, no file, no trace.
capture_options documented_defaults() {
    // Every field is set by hand rather than left to capture_options' own initializers, so the
    // empty-argument row checks the parser's defaults against these values.
    capture_options o;
    o.width = 800;
    o.height = 600;
    o.ticks = 60;
    o.seed.reset();
    o.frame_path.clear();
    o.overlap_path.clear();
    o.trace = false;
    o.help = false;
    return o;
}

// Each row starts from the documented defaults and changes only what its arguments set, so every
// other field is checked to stay at its default. '--frame --trace' takes '--trace' as the file
// name and leaves trace off, and '007' reads as 7.
TEST(capture_options, every_option_within_its_bounds_is_read_as_given) {
    const struct {
        arguments given;
        std::function<void(capture_options&)> change;
    } cases[] = {
        {{}, [](capture_options&) {}},
        {{"--size", "1x1"}, [](capture_options& o) { o.width = o.height = 1; }},
        {{"--size", "8192x8192"}, [](capture_options& o) { o.width = o.height = 8192; }},
        {{"--size", "8192x1"}, [](capture_options& o) { o.width = 8192, o.height = 1; }},
        {{"--size", "1x8192"}, [](capture_options& o) { o.width = 1, o.height = 8192; }},
        {{"--size", "1920x1080"}, [](capture_options& o) { o.width = 1920, o.height = 1080; }},
        {{"--ticks", "0"}, [](capture_options& o) { o.ticks = 0; }},
        {{"--ticks", "1"}, [](capture_options& o) { o.ticks = 1; }},
        {{"--ticks", "1000000"}, [](capture_options& o) { o.ticks = 1000000; }},
        {{"--ticks", "007"}, [](capture_options& o) { o.ticks = 7; }},
        {{"--seed", "0"}, [](capture_options& o) { o.seed = 0; }},
        {{"--seed", "4294967295"}, [](capture_options& o) { o.seed = 4294967295u; }},
        {{"--frame", "frame.png"}, [](capture_options& o) { o.frame_path = "frame.png"; }},
        {{"--frame", "-"}, [](capture_options& o) { o.frame_path = "-"; }},
        {{"--frame", "--trace"}, [](capture_options& o) { o.frame_path = "--trace"; }},
        {{"--overlap", "out/overlap.png"}, [](capture_options& o) { o.overlap_path = "out/overlap.png"; }},
        {{"--overlap", "-"}, [](capture_options& o) { o.overlap_path = "-"; }},
        {{"--trace"}, [](capture_options& o) { o.trace = true; }},
        {{"--help"}, [](capture_options& o) { o.help = true; }},
        {{"--help", "--trace", "--help"}, [](capture_options& o) { o.help = o.trace = true; }},
        // The manual's example.
        {{"--size", "1920x1080", "--ticks", "40", "--seed", "7", "--frame", "frame.png"},
         [](capture_options& o) {
             // The commas are the comma operator, assigning each field in turn.
             o.width = 1920, o.height = 1080, o.ticks = 40, o.seed = 7;
             o.frame_path = "frame.png";
         }},
        {{"--trace", "--overlap", "o.png", "--frame", "f.png", "--seed", "11", "--ticks", "3", "--size", "64x48"},
         [](capture_options& o) {
             o.trace = true, o.overlap_path = "o.png", o.frame_path = "f.png", o.seed = 11, o.ticks = 3;
             o.width = 64, o.height = 48;
         }},
        // Given more than once, the last value counts.
        {{"--ticks", "5", "--ticks", "9"}, [](capture_options& o) { o.ticks = 9; }},
        {{"--size", "10x20", "--size", "30x40"}, [](capture_options& o) { o.width = 30, o.height = 40; }},
        {{"--seed", "1", "--seed", "0"}, [](capture_options& o) { o.seed = 0; }},
        {{"--frame", "a.png", "--frame", "b.png"}, [](capture_options& o) { o.frame_path = "b.png"; }},
    };
    for (const auto& c : cases) {
        // Built afresh for each row so that one row's change cannot reach the next.
        capture_options wanted = documented_defaults();
        c.change(wanted);
        const reading r = read(c.given);
        // ASSERT stops the whole test at the first refused row, since dereferencing an empty
        // result below would be undefined behaviour.
        ASSERT_TRUE(r.options.has_value()) << shown(c.given) << ": " << r.error;
        const capture_options& o = *r.options;
        EXPECT_EQ(o.width, wanted.width) << shown(c.given);
        EXPECT_EQ(o.height, wanted.height) << shown(c.given);
        EXPECT_EQ(o.ticks, wanted.ticks) << shown(c.given);
        // Comparing the optionals checks both whether a seed is set and its value, so a given 0 is
        // told apart from no seed at all.
        EXPECT_EQ(o.seed, wanted.seed) << shown(c.given);
        EXPECT_EQ(o.frame_path, wanted.frame_path) << shown(c.given);
        EXPECT_EQ(o.overlap_path, wanted.overlap_path) << shown(c.given);
        EXPECT_EQ(o.trace, wanted.trace) << shown(c.given);
        EXPECT_EQ(o.help, wanted.help) << shown(c.given);
    }
}

// A refusal is one line that names the argument: the unknown option, the option without its
// value, or the option and its bad value (an empty FILE is named by its option).
TEST(capture_options, a_refusal_is_one_line_that_names_the_argument) {
    // named lists the pieces the error must contain: the quoted argument for unknown words, the
    // bare option when its value is missing or empty, and both the option and its quoted value
    // when that value is out of range or malformed.
    const struct {
        arguments given;
        std::vector<std::string> named;
    } cases[] = {
        // Unknown options, and words that are no option.
        {{"--bogus"}, {"'--bogus'"}},
        {{"frame.png"}, {"'frame.png'"}},
        {{"-"}, {"'-'"}},
        {{""}, {"''"}},
        {{"--Trace"}, {"'--Trace'"}},
        {{"--trace=1"}, {"'--trace=1'"}},
        {{"--size=10x10"}, {"'--size=10x10'"}},
        {{"-s"}, {"'-s'"}},
        {{"--trace", "--ticks", "5", "--nope"}, {"'--nope'"}},
        // Options without their value.
        {{"--size"}, {"--size"}},
        {{"--ticks"}, {"--ticks"}},
        {{"--seed"}, {"--seed"}},
        {{"--frame"}, {"--frame"}},
        {{"--overlap"}, {"--overlap"}},
        {{"--ticks", "5", "--seed"}, {"--seed"}},
        // Sizes: each side 1 to 8192, joined by a lower-case x.
        {{"--size", "0x600"}, {"--size", "'0x600'"}},
        {{"--size", "800x0"}, {"--size", "'800x0'"}},
        {{"--size", "8193x600"}, {"--size", "'8193x600'"}},
        {{"--size", "800x8193"}, {"--size", "'800x8193'"}},
        {{"--size", "800X600"}, {"--size", "'800X600'"}},
        {{"--size", "800"}, {"--size", "'800'"}},
        {{"--size", "x600"}, {"--size", "'x600'"}},
        {{"--size", "800x"}, {"--size", "'800x'"}},
        {{"--size", "800x600x2"}, {"--size", "'800x600x2'"}},
        {{"--size", "-800x600"}, {"--size", "'-800x600'"}},
        {{"--size", "+800x600"}, {"--size", "'+800x600'"}},
        {{"--size", "800 x 600"}, {"--size", "'800 x 600'"}},
        {{"--size", ""}, {"--size"}},
        // Ticks: 0 to 1000000, plain decimal digits.
        {{"--ticks", "1000001"}, {"--ticks", "'1000001'"}},
        {{"--ticks", "-1"}, {"--ticks", "'-1'"}},
        {{"--ticks", "+5"}, {"--ticks", "'+5'"}},
        {{"--ticks", " 5"}, {"--ticks", "' 5'"}},
        {{"--ticks", "5 "}, {"--ticks", "'5 '"}},
        {{"--ticks", "0x10"}, {"--ticks", "'0x10'"}},
        {{"--ticks", "1e3"}, {"--ticks", "'1e3'"}},
        {{"--ticks", "99999999999999999999999"}, {"--ticks", "'99999999999999999999999'"}},
        {{"--ticks", ""}, {"--ticks"}},
        // Seeds: 0 to 4294967295.
        {{"--seed", "4294967296"}, {"--seed", "'4294967296'"}},
        {{"--seed", "18446744073709551616"}, {"--seed", "'18446744073709551616'"}},
        {{"--seed", "-1"}, {"--seed", "'-1'"}},
        {{"--seed", "seven"}, {"--seed", "'seven'"}},
        {{"--seed", ""}, {"--seed"}},
        // Files: not empty.
        {{"--frame", ""}, {"--frame"}},
        {{"--overlap", ""}, {"--overlap"}},
        // Control characters are shown as \xNN, so that the line stays one line of text.
        {{"--ticks", "1\n2"}, {"--ticks", "'1\\x0a2'"}},
        {{"--bad\x1b[2J"}, {"'--bad\\x1b[2J'"}},
        {{"--size", "8\t8"}, {"--size", "'8\\x098'"}},
        {{"--\x7f"}, {"'--\\x7f'"}},
    };
    for (const auto& c : cases) {
        const reading r = read(c.given);
        EXPECT_FALSE(r.options.has_value()) << shown(c.given);
        // rfind with position 0 looks for the prefix only at the very start, so this checks that
        // the line begins with the program's name.
        EXPECT_EQ(r.error.rfind("vellomar-capture: ", 0), 0u) << shown(c.given) << ": " << r.error;
        // One line: no newline anywhere, even when an argument holds one and is shown as \x0a
        // instead.
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << shown(c.given) << ": " << r.error;
        // The escape byte of a terminal sequence may appear only as the text \x1b, never raw.
        EXPECT_EQ(r.error.find('\x1b'), std::string::npos) << shown(c.given) << ": " << r.error;
        for (const std::string& name : c.named) {
            // Each piece is searched for anywhere in the line, so the order of option and value is
            // left free.
            EXPECT_NE(r.error.find(name), std::string::npos)
                << shown(c.given) << ": '" << r.error << "' names no " << name;
        }
    }
}

}  // namespace
