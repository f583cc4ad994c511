#include "fwbuild/vectors/TriConvert.h"

#include "fwbuild/vectors/TriGenerators.h"
#include "fwbuild/vectors/TriTable.h"
#include "fwbuild/vectors/TriTemplates.h"
#include "fwbuild/vectors/TriVectorFile.h"

namespace {

constexpr std::uint8_t kPadByte = 0xFF;

TriMessage Error(const char* text) {
    return {text, "error"};
}

std::optional<TriMessage> TemplateError(TriTemplateCopy copy) {
    switch (copy) {
        case TriTemplateCopy::Copied:
            return std::nullopt;
        case TriTemplateCopy::OpenFailed:
            return Error("Open file failed!");
        case TriTemplateCopy::ReadFailed:
            return Error("Read data failed!");
        case TriTemplateCopy::WriteFailed:
            break;
    }
    return Error("Write data failed!");
}

class Conversion {
public:
    Conversion(const TriJob& job, VectorSink& sink, const TriHooks& hooks)
        : m_job(job),
          m_table(TriTable(job.chip, job.mode)),
          m_direction(m_table.Direction(job.direction)),
          m_hooks(hooks),
          m_file(sink, m_table.pins) {}

    TriResult Run() {
        if (auto refusal = CheckTriImage(m_job.chip, m_job.image.size())) {
            return Fail(std::move(*refusal));
        }
        const auto imageLength = static_cast<std::uint32_t>(m_job.image.size());
        const std::uint32_t groups = m_direction.padOddImage ? imageLength + imageLength % 2 : imageLength;

        if (Stopping()) {
            return Stop();
        }
        if (auto error = Template(m_direction.headTemplate)) {
            return Fail(std::move(*error));
        }
        AddLengthField(m_file, m_direction, groups - 1);
        if (!m_file.Flush()) {
            return Fail(Error("Write data failed!"));
        }
        if (!m_direction.slaveTemplate.empty()) {
            if (Stopping()) {
                return Stop();
            }
            if (auto error = Template(m_direction.slaveTemplate)) {
                return Fail(std::move(*error));
            }
        }

        m_file.SetCounters(m_direction.dataStart);
        for (std::uint32_t i = 0; i < groups; ++i) {
            if (Stopping()) {
                return Stop();
            }
            const std::uint8_t byte = i < imageLength ? m_job.image[i] : kPadByte;
            AddByteGroup(m_file, m_direction, byte, i, groups);
            if (m_file.Failed()) {
                return Fail(Error("Write data failed!"));
            }
            m_result.byteGroups = i + 1;
            if (m_hooks.progress) {
                m_hooks.progress(i + 1, groups);
            }
        }
        if (!m_file.Flush()) {
            return Fail(Error("Write data failed!"));
        }
        m_result.outcome = TriOutcome::Completed;
        m_result.message = {"Completed conversion!", "Conversion"};
        m_result.counters = m_file.Counters();
        return m_result;
    }

private:
    bool Stopping() const { return m_hooks.stopRequested && m_hooks.stopRequested(); }

    std::optional<TriMessage> Template(std::string_view name) {
        return TemplateError(
            CopyTriTemplate(TriTemplatePath(m_job.templateFolder, m_job.chip, name), m_file));
    }

    TriResult Fail(TriMessage message) {
        m_file.Drop();
        m_result.outcome = TriOutcome::Failed;
        m_result.message = std::move(message);
        m_result.counters = m_file.Counters();
        return m_result;
    }

    TriResult Stop() {
        m_file.Drop();
        m_result.outcome = TriOutcome::Stopped;
        m_result.counters = m_file.Counters();
        return m_result;
    }

    const TriJob& m_job;
    const TriChipTable& m_table;
    const TriDirectionTable& m_direction;
    const TriHooks& m_hooks;
    TriVectorFile m_file;
    TriResult m_result;
};

}  // namespace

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
