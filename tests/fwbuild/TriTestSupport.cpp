/*
 * Supplies the TRI vector tests with their cases, template names, images and temporary folders. A
 * TriCase drives most of it: AllTriCases lists the combinations, ExpectedTemplates turns one into
 * template names relative to a folder, and MakeChecker reads those files and hands their text to a
 * TriStreamChecker. MakeJob packs the same case and folder with an image, so a test passes one
 * case and one folder to both sides. The expected names are worked out here on their own, as
 * something to compare the converter with.
 */
#include "TriTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

std::string TriCaseName(const TriCase& c) {
    std::string name(TriChipName(c.chip));
    name += c.direction == TriDirection::Write ? "_Write" : "_Read";
    // KR3704 has no modes, so its names end at the direction, as in "_Read"; other chips go on, as
    // in "_Read_BootLoad".
    if (c.chip != TriChip::KR3704) {
        name += c.mode == TriMode::BootLoad ? "_BootLoad" : "_App";
    }
    return name;
}

std::vector<TriCase> AllTriCases() {
    std::vector<TriCase> cases;
    for (TriChip chip : kTriChips) {
        for (TriDirection direction : {TriDirection::Write, TriDirection::Read}) {
            if (chip == TriChip::KR3704) {
                // App only fills the field here. KR3704 yields two cases, one per direction, where
                // another chip yields four.
                cases.push_back({chip, direction, TriMode::App});
                continue;
            }
            for (TriMode mode : {TriMode::BootLoad, TriMode::App}) {
                cases.push_back({chip, direction, mode});
            }
        }
    }
    return cases;
}

fs::path FixtureTemplates() {
    return fs::path(FWBUILD_FIXTURES) / "TRI";
}

TriTemplateNames ExpectedTemplates(const TriCase& c) {
    const bool write = c.direction == TriDirection::Write;
    const bool boot = c.mode == TriMode::BootLoad;
    std::string set = boot ? "bootload" : "firmware";
    if (c.chip == TriChip::KR3704) {
        // Overrides the mode, so a KR3704 case gets the firmware set even if it was built with
        // BootLoad.
        set = "firmware";
    } else if (c.chip == TriChip::KR4701 && !boot) {
        set = "app";
    }
    const std::string chip(TriChipName(c.chip));
    TriTemplateNames names{chip + "/" + set + (write ? "_write_head.txt" : "_read_head.txt"), {}};
    if (!write) {
        // KR4701 takes the bootload slave in both modes: reading in App mode pairs
        // app_read_head.txt with bootload_read_slave.txt.
        names.slave = chip + "/" + (c.chip == TriChip::KR4701 ? "bootload" : set) + "_read_slave.txt";
    }
    return names;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    // Reads to the end of the file; binary mode keeps line endings as they are stored.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
    // An output stream does not create folders, so the parents must exist before it opens.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> TestImage(std::size_t size) {
    std::vector<std::uint8_t> image(size);
    // The xorshift state must not start at zero, or it would stay zero. The fixed seed makes equal
    // sizes give equal images.
    std::uint32_t x = 0x2545F491;
    for (auto& byte : image) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<std::uint8_t>(x);
    }
    // An empty image has no first byte to set.
    if (size > 0) {
        image[0] = 0xA5;
    }
    return image;
}

TriJob MakeJob(const TriCase& c, const std::vector<std::uint8_t>& image, const fs::path& folder) {
    return TriJob{c.chip, c.direction, c.mode, image, folder};
}

TriStreamChecker MakeChecker(const TriCase& c, const fs::path& folder) {
    const TriTemplateNames names = ExpectedTemplates(c);
    // Write cases have no slave template, so an empty text is passed and no second file is read.
    return TriStreamChecker(TriExpect(c.chip, c.direction, ReadBytes(folder / names.head),
                                      names.slave.empty() ? std::string() : ReadBytes(folder / names.slave)));
}

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "tactilab-tri-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, which is why pattern is a writable string
    // and is stored only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    m_path = pattern;
}

TempFolder::~TempFolder() {
    // The overload taking an error code does not throw on a file system error, which matters in a
    // destructor.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}
