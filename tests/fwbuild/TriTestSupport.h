#pragma once

#include "TriStreamChecker.h"

#include "fwbuild/vectors/TriConvert.h"
#include "fwbuild/vectors/TriTypes.h"
#include "fwbuild/vectors/VectorSink.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// One kind of vector file.
struct TriCase {
    TriChip chip;
    TriDirection direction;
    TriMode mode;
};
std::string TriCaseName(const TriCase& c);

// Every chip, direction and mode (KR3704 has no modes: it is listed once).
std::vector<TriCase> AllTriCases();

// The small templates of our own in tests/fixtures/fwbuild/TRI, one per name a tester needs.
std::filesystem::path FixtureTemplates();

// The head and slave template names (slave empty when none) a file of case c is made from.
struct TriTemplateNames {
    std::string head;
    std::string slave;
};
TriTemplateNames ExpectedTemplates(const TriCase& c);

std::string ReadBytes(const std::filesystem::path& path);

// An image whose bytes run through every bit pattern.
std::vector<std::uint8_t> TestImage(std::size_t size);

// Keeps everything: for small files only.
class StringSink final : public VectorSink {
public:
    bool Write(std::span<const char> bytes) override {
        text.append(bytes.data(), bytes.size());
        return true;
    }
    std::string text;
};

TriJob MakeJob(const TriCase& c, const std::vector<std::uint8_t>& image,
               const std::filesystem::path& folder = FixtureTemplates());

// A checker for a file of case c made from the templates in folder.
TriStreamChecker MakeChecker(const TriCase& c, const std::filesystem::path& folder = FixtureTemplates());

// A fresh folder under the temporary path, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
