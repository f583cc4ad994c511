/*
 * Plays one simulated chip on the bus by holding four complete chip models and handing each
 * transfer to the one whose protocol the bytes look like. A transfer goes through select, which
 * asks classify for a personality while the current model's application runs, stores it in
 * current_ and passes the bytes on. A pinned device or a pinned SPI mode skips the guess and sets
 * current_ directly. Pin, power, Vpp and chip-select events go to all four models, while debug
 * entry, firmware streams and interrupt queries go to the current one. mutex_ guards current_ and
 * the SPI pin and is released before the transfer itself runs.
 */
#include "sim/chips/AdaptiveChip.h"

#include "chip/ChipConstants.h"
#include "sim/chips/FlashModePort.h"

#include <algorithm>

namespace sim {

namespace {

// Bits 2 and 3 are left out of the comparison, so command bytes that differ only there are treated
// alike.
bool isPagedRead(std::uint8_t b) {
    return (b & 0xF3) == chip::kPagedReadCommand;
}
bool isPagedWrite(std::uint8_t b) {
    return (b & 0xF3) == chip::kPagedWriteCommand;
}
// The last byte must be the XOR of the three before it. For example 0x12 0x34 0x01 needs 0x27,
// since 0x12 ^ 0x34 is 0x26 and 0x26 ^ 0x01 is 0x27.
bool checked(std::span<const std::uint8_t> w) {
    return w.size() == 4 && w[3] == (w[0] ^ w[1] ^ w[2]);
}
// The boot loader's identifier read, with or without the 0xFA 0xFA prefix.
bool isBootIdRead(std::span<const std::uint8_t> w, std::size_t n) {
    if (w.size() == 6 && w[0] == chip::boot::kPrefix && w[1] == chip::boot::kPrefix) {
        w = w.subspan(2);
    }
    return n == 2 && w.size() == 4 && w[0] == chip::boot::kReadId && w[1] == 0 && w[2] == 0 && w[3] == 0;
}
// The framed chips' ADC mode frame: the command and a mode byte (marker bits and a rate code).
bool isAdcModeFrame(std::span<const std::uint8_t> w, std::size_t n) {
    if (w.size() != 2 || n != 0 || w[0] != chip::adc::kModeCommand) {
        return false;
    }
    // The rate sits in the low nibble. A two-byte write without the full marker, or with a rate
    // outside the range, is no mode frame and is left to classify's other tests.
    const std::uint8_t rate = w[1] & 0x0F;
    return (w[1] & chip::adc::kModeMarker) == chip::adc::kModeMarker && rate >= chip::adc::kLowestRate &&
           rate <= chip::adc::kHighestRate;
}

}  // namespace

// Hands every transfer to the owner with its personality fixed.
class AdaptiveChip::Pinned final : public BusDevice {
public:
    // The shared pointer keeps the chip alive for as long as the pinned device exists.
    Pinned(std::shared_ptr<AdaptiveChip> owner, Personality personality)
        : owner_(std::move(owner)), personality_(personality) {}

    std::optional<std::vector<std::uint8_t>> i2cTransfer(std::span<const std::uint8_t> write,
                                                         std::size_t readLength) override {
        // pin also makes this personality the current one, so interrupt queries and later unpinned
        // transfers start from it.
        return owner_->pin(personality_).i2cTransfer(write, readLength);
    }
    std::vector<std::uint8_t> spiTransfer(std::span<const std::uint8_t> write,
                                          std::size_t readLength) override {
        return owner_->pin(personality_).spiTransfer(write, readLength);
    }

private:
    const std::shared_ptr<AdaptiveChip> owner_;
    const Personality personality_;
};

constexpr std::array kPersonalities{AdaptiveChip::Personality::Corvana, AdaptiveChip::Personality::Velmar,
                                    AdaptiveChip::Personality::Kzt, AdaptiveChip::Personality::Plain};

AdaptiveChip::AdaptiveChip(std::shared_ptr<const Scenario> scenario)
    : corvana_(std::make_shared<FramedChip>(FramedVariant::Corvana, scenario)),
      velmar_(std::make_shared<FramedChip>(FramedVariant::Velmar, scenario)),
      kzt_(std::make_shared<FramedChip>(FramedVariant::Kzt, scenario)),
      plain_(std::make_shared<PlainChip>(scenario)) {
    // Keeps each model's own reset register before setFamily can overwrite the configurations. The
    // array is indexed by the enum's value, not by the position in kPersonalities.
    for (auto p : kPersonalities) {
        baseResetRegister_[static_cast<std::size_t>(p)] = romOf(p).config().resetRegister;
    }
}

// Gives the same family to all four ROMs, so the chip's boot behaviour stays the same when the
// personality changes.
void AdaptiveChip::setFamily(const RomConfig& family) {
    for (auto p : kPersonalities) {
        RomConfig c = family;
        // A family that leaves the reset register at the default does not choose one, so each
        // model gets back the register it was built with. A family that names another register
        // sets it in all four.
        if (c.resetRegister == chip::kResetRegister) {
            c.resetRegister = baseResetRegister_[static_cast<std::size_t>(p)];
        }
        romOf(p).configure(c);
    }
}

void AdaptiveChip::forEachRom(const std::function<void(ChipRom&)>& f) const {
    for (auto p : kPersonalities) {
        f(romOf(p));
    }
}

std::shared_ptr<BusDevice> AdaptiveChip::flashModePort() {
    // The port holds only a weak pointer, so it does not keep the chip alive; once the chip is
    // gone its transfers get no answer.
    return std::make_shared<FlashModePort>(
        [chip = weak_from_this()](std::span<const std::uint8_t> w,
                                  std::size_t n) -> std::optional<std::vector<std::uint8_t>> {
            auto c = chip.lock();
            if (!c) {
                return std::nullopt;
            }
            // The personality is looked up for each transfer, so a port made earlier follows later
            // changes.
            switch (c->personality()) {
                case Personality::Velmar:
                    return c->velmar_->flashModeTransfer(w, n);
                case Personality::Kzt:
                    return c->kzt_->flashModeTransfer(w, n);
                case Personality::Plain:
                    return c->plain_->flashModeTransfer(w, n);
                case Personality::Corvana:
                    break;
            }
            return c->corvana_->flashModeTransfer(w, n);
        });
}

// The order of the tests matters. Frames that tell nothing about the protocol keep the current
// personality, then come the shapes that point to one model, then the commands the framed chips
// share, and what is left is plain register access.
AdaptiveChip::Personality AdaptiveChip::classify(std::span<const std::uint8_t> w, std::size_t n,
                                                 Personality current) {
    // A guess never yields Velmar. It is reached by a pin and lasts only until the next transfer
    // that select classifies, which counts it as Corvana.
    if (current == Personality::Velmar) {
        current = Personality::Corvana;
    }
    if (w.empty()) {
        return Personality::Plain;
    }
    const std::uint8_t b = w[0];
    // A lone entry byte must stay with the current model. Judged by its value it could fall
    // through to Plain, and the two bytes of the pattern would then reach different ROMs, so that
    // neither starts its loader.
    if (w.size() == 1 && n == 0 &&
        std::find(chip::kEntryPattern.begin(), chip::kEntryPattern.end(), b) != chip::kEntryPattern.end()) {
        return current;
    }
    // A boot-loader search reads the identifier after every entry try, also after one that missed
    // the chip's window and left its application running. A chip has one boot loader: the read
    // must not hand the chip to another protocol's model, whose boot loader the next try would
    // then start (the plain model's answers 0x7904, not the framed chips' 0x7903).
    if (isBootIdRead(w, n)) {
        return current;
    }
    // The framed shapes: a command and one more byte with two bytes read back, or a four-byte
    // write whose last byte can be a check byte.
    const bool framedRead = w.size() == 2 && n == 2;
    const bool framedWrite = w.size() == 4 && n == 0;
    // The shape is enough for a read, but a write must also pass the XOR check, so a plain
    // four-byte write that happens to begin with the same byte does not switch the chip to Kzt.
    if ((isPagedRead(b) && framedRead) || (isPagedWrite(b) && framedWrite && checked(w))) {
        return Personality::Kzt;
    }
    // A factory command without the read bit or a valid check byte is not proof of Corvana. It
    // goes on to the framedCommand test, which leaves a Kzt as it is.
    if (b == chip::kFactoryCommand &&
        ((framedRead && (w[1] & chip::kFactoryReadBit)) || (framedWrite && checked(w)))) {
        return Personality::Corvana;
    }
    // A touch report read: Corvana's and Velmar's have one length, which no Kzt report has.
    if (b == chip::kTouchCommand && w.size() == 1 && n > 0) {
        // The length decides even against the current personality: another length turns a Corvana
        // into a Kzt, and the Corvana length turns a Kzt or a plain chip into a Corvana.
        if (n != FramedChip::kCorvanaReportLength) {
            return Personality::Kzt;
        }
        return current == Personality::Kzt || current == Personality::Plain ? Personality::Corvana : current;
    }
    // These commands are shared by the framed chips, so they only move a plain chip, to Corvana.
    // The work command counts only in a framed shape; a three-byte write with it, for example,
    // goes to Plain.
    const bool framedCommand = b == chip::kFactoryCommand || b == chip::kSCapWriteCommand ||
                               b == chip::kRowCommand || b == chip::kTouchCommand ||
                               (b == chip::kWorkCommand && (framedRead || framedWrite)) ||
                               isAdcModeFrame(w, n);
    if (framedCommand) {
        return current == Personality::Plain ? Personality::Corvana : current;
    }
    return Personality::Plain;
}

// Corvana is handled after the switch so that every path returns a model. The reference is valid
// only while this chip lives.
BusDevice& AdaptiveChip::model(Personality personality) const {
    switch (personality) {
        case Personality::Velmar:
            return *velmar_;
        case Personality::Kzt:
            return *kzt_;
        case Personality::Plain:
            return *plain_;
        case Personality::Corvana:
            break;
    }
    return *corvana_;
}

ChipRom& AdaptiveChip::romOf(Personality personality) const {
    switch (personality) {
        case Personality::Velmar:
            return velmar_->rom();
        case Personality::Kzt:
            return kzt_->rom();
        case Personality::Plain:
            return plain_->rom();
        case Personality::Corvana:
            break;
    }
    return corvana_->rom();
}

// Picks the model for an unpinned transfer and remembers it. A bare read while the current model
// gives ADC pages is left with that model, since classify would send any empty write to Plain and
// break off the page sequence.
BusDevice& AdaptiveChip::select(std::span<const std::uint8_t> write, std::size_t readLength) {
    std::lock_guard lock(mutex_);
    // While its ROM holds the chip the personality answers whatever comes: boot-loader frames look
    // like nobody's register frames.
    if (romOf(current_).owner() == ChipRom::Owner::Application &&
        !(write.empty() && givesAdcPages(current_))) {
        current_ = classify(write, readLength, current_);
    }
    return model(current_);
}

bool AdaptiveChip::givesAdcPages(Personality personality) const {
    switch (personality) {
        case Personality::Corvana:
            return corvana_->adcSampling();
        case Personality::Velmar:
            return velmar_->adcSampling();
        case Personality::Kzt:
            return kzt_->adcSampling();
        case Personality::Plain:
            break;
    }
    return false;
}

// The lock covers only the lookup; the model is called after it has been released.
BusDevice& AdaptiveChip::current() const {
    std::lock_guard lock(mutex_);
    return model(current_);
}

// Goes through the models by name and does not touch current_, so it needs no lock.
template <typename F>
void AdaptiveChip::forEach(F f) const {
    for (auto p : {Personality::Corvana, Personality::Velmar, Personality::Kzt, Personality::Plain}) {
        f(model(p));
    }
}

// Unlike select, this does not look at who holds the ROM: the pinned model takes over even while
// another one is in its boot loader.
BusDevice& AdaptiveChip::pin(Personality personality) {
    std::lock_guard lock(mutex_);
    current_ = personality;
    return model(current_);
}

// shared_from_this needs the chip to be owned by a shared pointer already; otherwise it throws.
std::shared_ptr<BusDevice> AdaptiveChip::pinnedTo(Personality personality) {
    return std::make_shared<Pinned>(shared_from_this(), personality);
}

AdaptiveChip::Personality AdaptiveChip::personality() const {
    std::lock_guard lock(mutex_);
    return current_;
}

std::shared_ptr<FramedChip> AdaptiveChip::framed(FramedVariant variant) const {
    switch (variant) {
        case FramedVariant::Velmar:
            return velmar_;
        case FramedVariant::Kzt:
            return kzt_;
        case FramedVariant::Corvana:
            break;
    }
    return corvana_;
}

std::shared_ptr<PlainChip> AdaptiveChip::plain() const {
    return plain_;
}

std::optional<std::vector<std::uint8_t>> AdaptiveChip::i2cTransfer(std::span<const std::uint8_t> write,
                                                                   std::size_t readLength) {
    return select(write, readLength).i2cTransfer(write, readLength);
}

std::vector<std::uint8_t> AdaptiveChip::spiTransfer(std::span<const std::uint8_t> write,
                                                    std::size_t readLength) {
    std::optional<Personality> pinned;
    {
        // The pin is copied out in a block of its own because pin and select both take mutex_
        // again.
        std::lock_guard lock(mutex_);
        if (spiPin_ && spiPin_->first == spiMode_) {
            pinned = spiPin_->second;
        }
    }
    BusDevice& device = pinned ? pin(*pinned) : select(write, readLength);
    return device.spiTransfer(write, readLength);
}

// There is one pin at a time, and a second call replaces the first. With mode 3 pinned, transfers
// after onSpiMode(3) go to the pinned personality, and after onSpiMode(0) they are classified
// again, starting from that personality.
void AdaptiveChip::pinSpiMode(std::uint8_t spiMode, Personality personality) {
    std::lock_guard lock(mutex_);
    spiPin_ = std::pair(spiMode, personality);
}

void AdaptiveChip::onSpiMode(std::uint8_t mode) {
    std::lock_guard lock(mutex_);
    spiMode_ = mode;
}

// Streamed data has no command frame to classify, so it goes to the model that the transfers
// before it selected.
bool AdaptiveChip::spiFirmwareStream(std::span<const std::uint8_t> data) {
    return current().spiFirmwareStream(data);
}

// Set in all four ROMs so that the setting outlasts a change of personality.
void AdaptiveChip::setIgnoresSleep(bool ignores) {
    for (auto p : {Personality::Corvana, Personality::Velmar, Personality::Kzt, Personality::Plain}) {
        romOf(p).setIgnoresSleep(ignores);
    }
}

// All models follow the wires, also the ones not selected, so a model chosen later already has the
// right reset and power state.
void AdaptiveChip::onPins(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    forEach([&](BusDevice& d) { d.onPins(a, b, c); });
}

void AdaptiveChip::onPower(bool on) {
    forEach([&](BusDevice& d) { d.onPower(on); });
}

void AdaptiveChip::onVpp(std::uint8_t level) {
    forEach([&](BusDevice& d) { d.onVpp(level); });
}

void AdaptiveChip::onCsMode(std::uint8_t mode) {
    forEach([&](BusDevice& d) { d.onCsMode(mode); });
}

// Only the current model hears the entry; a debug monitor started in another model would answer
// nothing until that model was selected.
void AdaptiveChip::onDebugModeEntry(std::span<const std::uint8_t> pattern, std::uint8_t b, std::uint8_t c,
                                    std::uint8_t d) {
    current().onDebugModeEntry(pattern, b, c, d);
}

// Models that are not selected cannot raise the interrupt.
bool AdaptiveChip::interruptAsserted() {
    return current().interruptAsserted();
}

std::optional<std::int64_t> AdaptiveChip::nextInterruptCheckMs() {
    return current().nextInterruptCheckMs();
}

}  // namespace sim
