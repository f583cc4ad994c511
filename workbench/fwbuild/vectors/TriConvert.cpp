/*
 * Runs one conversion from image to vector lines, start to finish on the calling thread. Run
 * checks the image and template sizes, then sends the head template, the length field, the slave
 * template if there is one, and the byte groups through one TriVectorFile, whose counters are
 * reset before the data. Stop requests are polled between these steps, and every early end passes
 * through Fail or Stop, which drop the file's pending state and fill the result.
 */
#include "fwbuild/vectors/TriConvert.h"

#include "fwbuild/vectors/TriGenerators.h"
#include "fwbuild/vectors/TriTable.h"
#include "fwbuild/vectors/TriTemplates.h"
#include "fwbuild/vectors/TriVectorFile.h"

#include <string>
#include <utility>

namespace {

constexpr std::uint8_t kPadByte = 0xFF;

TriMessage Error(std::string text) {
    return {std::move(text), "error"};
}

// Template handles Copied, Stopped and TooLarge itself, so from there only open, read and write
// failures arrive here.
std::optional<TriMessage> TemplateError(TriTemplateCopy copy) {
    switch (copy) {
        case TriTemplateCopy::Copied:
            return std::nullopt;
        case TriTemplateCopy::OpenFailed:
            return Error("Open file failed!");
        case TriTemplateCopy::ReadFailed:
            return Error("Read data failed!");
        case TriTemplateCopy::WriteFailed:
        case TriTemplateCopy::TooLarge:
        case TriTemplateCopy::Stopped:
            break;
    }
    return Error("Write data failed!");
}

// Keeps references to the job and hooks and copies neither, so both, and the memory behind the
// image span, must outlive Run.
class Conversion {
public:
    Conversion(const TriJob& job, VectorSink& sink, const TriHooks& hooks)
        : m_job(job),
          m_table(TriTable(job.chip, job.mode)),
          m_direction(m_table.Direction(job.direction)),
          m_hooks(hooks),
          m_file(sink, m_table.pins) {}

    TriResult Run() {
        // Must come first: an empty image would make groups - 1 wrap around, and the 64K limit
        // makes the cast to 32 bits lossless.
        if (auto refusal = CheckTriImage(m_job.chip, m_job.image.size())) {
            return Fail(std::move(*refusal));
        }
        const auto imageLength = static_cast<std::uint32_t>(m_job.image.size());
        // With padding, 5 bytes give 5 + 1 = 6 groups and 6 bytes stay 6; without it, groups equal
        // bytes.
        const std::uint32_t groups = m_direction.padOddImage ? imageLength + imageLength % 2 : imageLength;

        // A template beyond the bound is refused before anything reaches the sink, the slave
        // template's too, though it comes only after the length field.
        for (const std::string_view name : {m_direction.headTemplate, m_direction.slaveTemplate}) {
            if (!name.empty() && CheckTriTemplateSize(TemplatePath(name)) == TriTemplateCopy::TooLarge) {
                return Fail(TooLarge(name));
            }
        }
        if (Stopping()) {
            return Stop();
        }
        if (auto end = Template(m_direction.headTemplate)) {
            return std::move(*end);
        }
        // The field carries the count less one, so the largest image, 65536 groups, fits 16 bits
        // as 65535, and a KR3704's 32768 fits 15 bits as 32767.
        AddLengthField(m_file, m_direction, groups - 1);
        if (!m_file.Flush()) {
            return Fail(Error("Write data failed!"));
        }
        if (!m_direction.slaveTemplate.empty()) {
            if (Stopping()) {
                return Stop();
            }
            if (auto end = Template(m_direction.slaveTemplate)) {
                return std::move(*end);
            }
        }

        // The data lines count from their own start, whatever the length field and templates left
        // in the counters.
        m_file.SetCounters(m_direction.dataStart);
        for (std::uint32_t i = 0; i < groups; ++i) {
            if (Stopping()) {
                return Stop();
            }
            // Only a padded image gets past its last byte: with 3 bytes and 4 groups, i = 3 takes
            // the pad byte.
            const std::uint8_t byte = i < imageLength ? m_job.image[i] : kPadByte;
            AddByteGroup(m_file, m_direction, byte, i, groups);
            if (m_file.Failed()) {
                return Fail(Error("Write data failed!"));
            }
            // Counted only once the group went through without failure, so a stopped or failed run
            // reports the groups completed before it. Progress runs from 1 to groups.
            m_result.byteGroups = i + 1;
            if (m_hooks.progress) {
                m_hooks.progress(i + 1, groups);
            }
        }
        // Completed is set only after this flush succeeds. No stop is polled after the last group,
        // so a request arriving then no longer prevents completion.
        if (!m_file.Flush()) {
            return Fail(Error("Write data failed!"));
        }
        m_result.outcome = TriOutcome::Completed;
        m_result.message = {"Completed conversion!", "Conversion"};
        m_result.counters = m_file.Counters();
        return m_result;
    }

private:
    // Without a stopRequested hook the conversion runs to its end.
    bool Stopping() const { return m_hooks.stopRequested && m_hooks.stopRequested(); }

    std::filesystem::path TemplatePath(std::string_view name) const {
        return TriTemplatePath(m_job.templateFolder, m_job.chip, name);
    }

    TriMessage TooLarge(std::string_view name) const {
        return Error("The template " + std::string(TriChipName(m_job.chip)) + "/" + std::string(name) +
                     " is larger than 1 MB!");
    }

    // Copies a template; the end of the conversion when the copy did not go through.
    std::optional<TriResult> Template(std::string_view name) {
        const TriTemplateCopy copy = CopyTriTemplate(TemplatePath(name), m_file, m_hooks.stopRequested);
        switch (copy) {
            case TriTemplateCopy::Copied:
                return std::nullopt;
            case TriTemplateCopy::Stopped:
                return Stop();
            case TriTemplateCopy::TooLarge:
                return Fail(TooLarge(name));
            default:
                return Fail(*TemplateError(copy));
        }
    }

    TriResult Fail(TriMessage message) {
        m_file.Drop();
        m_result.outcome = TriOutcome::Failed;
        m_result.message = std::move(message);
        m_result.counters = m_file.Counters();
        return m_result;
    }

    // The message stays empty, and byteGroups keeps the count reached so far.
    TriResult Stop() {
        m_file.Drop();
        m_result.outcome = TriOutcome::Stopped;
        m_result.counters = m_file.Counters();
        return m_result;
    }

    // Members are initialised in this order: m_direction and m_file both read m_table, so it must
    // stay ahead of them.
    const TriJob& m_job;
    const TriChipTable& m_table;
    const TriDirectionTable& m_direction;
    const TriHooks& m_hooks;
    TriVectorFile m_file;
    TriResult m_result;
};

}  // namespace

// Both limits are inclusive, and the general one is tested first. For a KR3704, 32768 bytes pass,
// 40000 get the 32K message and 65537 the 64K one; 40000 pass for the other chips.
std::optional<TriMessage> CheckTriImage(TriChip chip, std::size_t imageSize) {
    if (imageSize == 0) {
        return Error("The file is empty!");
    }
    if (imageSize > kTriMaxImage) {
        return Error("The max file size is 64K!");
    }
    if (chip == TriChip::KR3704 && imageSize > kTriMaxImageKR3704) {
        return Error("The max file size of KR3704 is 32K!");
    }
    return std::nullopt;
}

TriResult ConvertTri(const TriJob& job, VectorSink& sink, const TriHooks& hooks) {
    return Conversion(job, sink, hooks).Run();
}
