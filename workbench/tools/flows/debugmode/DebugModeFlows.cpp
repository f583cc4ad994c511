/*
 * Builds the list of debug-mode flows: for each chip a DebugWriter or DebugReader value that says
 * which chip operations, waits, sizes and texts RunDebugWriter and RunDebugReader use. Small
 * adapters give the CComm calls one signature so that they fit the function-pointer fields.
 * flashWriter and flashReader supply common settings which the chip functions complete or
 * override, while the PRAM pair starts from the plain defaults. makeFlows calls the make function
 * of each row once and stores the result in the flow's closure.
 */
#include "tools/flows/debugmode/DebugModeFlows.h"

#include "protocol/CComm.h"
#include "tools/ToolOperation.h"
#include "tools/flows/debugmode/DebugReader.h"
#include "tools/flows/debugmode/DebugWriter.h"

#include <vector>

namespace debugmode {
namespace {

using LeaveFrom = LinkSession::LeaveFrom;

// The information area of the KR4x01 holds 2 KB; its download and read carry the upper kilobyte
// after the 32 KB of main memory.
constexpr std::uint32_t kMainMemory = 0x8000;
constexpr std::uint32_t kInformation1K = 0x400;
constexpr std::uint32_t kInformation2K = 0x800;
// 0x8000 + 0x400 = 0x8400, or 33,792 bytes. The KR4x01 download compares the image length with
// this value exactly, so an image of 33,791 bytes does not count as one with a tail.
constexpr std::uint32_t kMainWithInformationTail = kMainMemory + kInformation1K;
constexpr int kEraseWaitMs = 100;
constexpr int kKR4x01EraseWaitMs = 3000;

// ---- Chip operations in the shape the tables take --------------------------------------------------

CommStatus writePram(CComm& c, std::uint16_t n, bool, std::uint16_t at, const std::uint8_t* data) {
    // The area flag stays unnamed because WritePram takes none; it is in the signature only to
    // match BlockWriteOp.
    return c.WritePram(n, at, data);
}
CommStatus readPram(CComm& c, std::uint16_t n, std::uint16_t at, bool, std::uint8_t* out) {
    return c.ReadPram(n, at, out);
}
CommStatus writeArea(CComm& c, std::uint16_t n, bool main, std::uint16_t at, const std::uint8_t* data) {
    return c.WriteFlashArea(n, main, at, data);
}
CommStatus writeAreaF0(CComm& c, std::uint16_t n, bool main, std::uint16_t at, const std::uint8_t* data) {
    return c.WriteFlashAreaF0(n, main, at, data);
}
CommStatus writeAreaF0Words(CComm& c, std::uint16_t n, bool main, std::uint16_t at, const std::uint8_t* d) {
    return c.WriteFlashAreaF0Words(n, main, at, d);
}
CommStatus writeArea2K(CComm& c, std::uint16_t n, bool main, std::uint16_t at, const std::uint8_t* data) {
    return c.WriteFlashArea2K(n, main, at, data);
}
// Reads take the address before the area flag, writes the other way round. Swapping the two in the
// inner call could still compile, since bool and integers convert to each other implicitly.
CommStatus readArea(CComm& c, std::uint16_t n, std::uint16_t at, bool main, std::uint8_t* out) {
    return c.ReadFlashArea(n, at, main, out);
}
CommStatus readAreaWords(CComm& c, std::uint16_t n, std::uint16_t at, bool main, std::uint8_t* out) {
    return c.ReadFlashAreaWords(n, at, main, out);
}
CommStatus readArea2K(CComm& c, std::uint16_t n, std::uint16_t at, bool main, std::uint8_t* out) {
    return c.ReadFlashArea2K(n, at, main, out);
}
CommStatus prepareFlashMode(CComm& c, bool main) {
    return c.PrepareFlashMode(main);
}
CommStatus prepareFlashModeB(CComm& c, bool main) {
    return c.PrepareFlashModeB(main);
}
// The first erase step of the KR4x01 download; the flag passed on is the area RunDebugWriter took
// from the options.
CommStatus eraseBySfrF6(CComm& c, bool main) {
    return c.WriteSfrF6(main);
}
// Ignores the chosen area: its row in the erase list restricts it by image length instead.
CommStatus eraseInformation(CComm& c, bool) {
    return c.DebugSfrSequenceA();
}

// Drops the position and the two bytes of the difference, which the PRAM writer's own text shows.
QString flashMismatch(const Difference&) {
    return QStringLiteral("Check data error, write flash failed!");
}

// ---- The writers ---------------------------------------------------------------------------------

// What the chips' flash writers share: a preparation-sequence erase with 100 ms after it, the byte
// delay, the plain read-back and the reset 0x0B 0xF4. Each member sets what is its own.
DebugWriter flashWriter() {
    DebugWriter w;
    w.enterFailed = WarningBox(QStringLiteral("Enter Debug Mode failed!"));
    w.enterFailedLog = w.enterFailed.text;
    // One step without a status text (nullptr), with a 100 ms wait and no length condition: the 0
    // lets it run for an image of any length.
    w.erase = {{nullptr, prepareFlashMode, kEraseWaitMs, 0}};
    // A value other than 0 makes RunDebugWriter set the delay before the first block and put it
    // back to 0 at the end.
    w.byteDelay = kFlashByteDelay;
    w.place = PlaceInArea;
    w.writeProgress = QStringLiteral("Write flash, data number: %1...");
    w.writeError = [](std::uint32_t) { return QStringLiteral("Write Data error!"); };
    w.read = readArea;
    w.readBackStart = QStringLiteral("Start read flash...");
    w.readError = QStringLiteral("Read flash error!");
    w.mismatch = flashMismatch;
    w.reset = [](CComm& c) { return c.SendCmd0B(); };
    return w;
}

DebugWriter writePramWriter() {
    // Starts from the defaults and not from flashWriter, and sets no unlock, erase step or byte
    // delay of its own.
    DebugWriter w;
    w.leaveFrom = LeaveFrom::AnyButI2c;
    w.enterFailed = EnterDebugModeFailedBox();
    w.enterFailedLog = QStringLiteral("Enter Debug Mode failed!");
    w.write = writePram;
    w.place = PlaceInArea;
    w.writeProgress = QStringLiteral("Write PRAM, data number: %1...");
    // The offset appears in decimal here, so a refused second block reads RamAddr:256, while the
    // mismatch text below is hexadecimal and would give the same place as RamAddr:0x100.
    w.writeError = [](std::uint32_t offset) {
        return QStringLiteral("Write PRAM error! RamAddr:%1").arg(offset);
    };
    w.read = readPram;
    w.readBackStart = QStringLiteral("Start read PRAM...");
    w.readError = QStringLiteral("Read PRAM error!");
    w.mismatch = [](const Difference& d) {
        return QStringLiteral("Check data error, write PRAM failed! RamAddr:0x%1,Ori:0x%2, Act:0x%3")
            .arg(d.index, 0, 16)
            .arg(d.expected, 0, 16)
            .arg(d.actual, 0, 16);
    };
    // The chip gets its reset even after a read-back that failed or differed; the success box
    // still needs a matching compare.
    w.resetWhateverTheReadBack = true;
    w.reset = [](CComm& c) { return c.SendCmd0A(); };
    w.success = InformationBox(QStringLiteral("Writing PRAM is finished!"));
    return w;
}

DebugWriter kr3404Writer() {
    DebugWriter w = flashWriter();
    w.unlock = [](CComm& c) { return c.InitSfrSetA(); };
    w.write = writeArea;
    // An image of 600 bytes goes out as 256, 256 and 88 bytes and so waits 5 + 5 + 10 = 20 ms. One
    // of 512 bytes has no shorter block and waits 5 ms twice.
    w.fullBlockWaitMs = 5;
    w.lastBlockWaitMs = 10;
    w.writeError = [](std::uint32_t) { return QStringLiteral("Write Flash error!"); };
    w.success = InformationBox(QStringLiteral("Finish writing flash !"));
    return w;
}

DebugWriter kr3x54Writer() {
    DebugWriter w = flashWriter();
    // An odd image grows by one 0xFF byte before anything is sent, 1,001 bytes becoming 1,002, and
    // the read-back and the compare cover that byte too.
    w.padOddLength = true;
    w.unlock = [](CComm& c) { return c.InitSfrSetB(); };
    w.write = writeAreaF0;
    w.success = InformationBox(QStringLiteral("Finish writing flash!"));
    return w;
}

// Differs from the KR3x54 writer only in the unlock sequence and the success text.
DebugWriter kr4x04Writer() {
    DebugWriter w = flashWriter();
    w.padOddLength = true;
    w.unlock = [](CComm& c) { return c.InitSfrSetD(); };
    w.write = writeAreaF0;
    w.success = InformationBox(QStringLiteral("Writing flash is finished!"));
    return w;
}

DebugWriter kr3674Writer() {
    DebugWriter w = flashWriter();
    w.padOddLength = true;
    // The same call works both ways: true opens writing before the erase, false closes it after a
    // matching compare.
    w.unlock = [](CComm& c) { return c.InitSfrSetE(true); };
    w.lockAfterCompare = [](CComm& c) { return c.InitSfrSetE(false); };
    // Replaces the whole list from flashWriter, so prepareFlashMode does not run for this chip.
    w.erase = {{nullptr, prepareFlashModeB, kEraseWaitMs, 0}};
    w.write = writeAreaF0Words;
    w.read = readAreaWords;
    w.success = InformationBox(QStringLiteral("Finish Writing Flash!"));
    return w;
}

DebugWriter kr4x01Download() {
    DebugWriter w = flashWriter();
    w.progressBeforeEntry = true;
    w.unlock = [](CComm& c) { return c.InitSfrSetC(); };
    // Two steps in place of the common one, each followed by a 3 s wait. The second runs only for
    // an image of 33,792 bytes, the length whose last kilobyte fills information addresses 0x400
    // to 0x7FF; a 32,768-byte image skips it.
    w.erase = {{"Erase Main flash...Times: 1", eraseBySfrF6, kKR4x01EraseWaitMs, 0},
               {"Erase Info flash...", eraseInformation, kKR4x01EraseWaitMs, kMainWithInformationTail}};
    w.write = writeArea2K;
    // The write and the read-back both map offsets through this function, so the tail is compared
    // at the place it was written to.
    w.place = PlaceWithInformationTail;
    // Without a text for the single block, a refused write shows just the "Download failed!" box
    // set below.
    w.writeError = nullptr;
    w.read = readArea2K;
    // The read-back takes the area from the options as they stand at that moment instead of
    // keeping the one used for the write.
    w.rereadAreaForReadBack = true;
    w.mismatch = [](const Difference&) { return QStringLiteral("Check data error, Download failed!"); };
    w.resetWhateverTheReadBack = true;
    w.success = {QStringLiteral("Download successful!"), QStringLiteral("Information"), QMessageBox::NoIcon,
                 QMessageBox::Ok};
    // Shown last, after the more specific boxes, for failures from the block writes on; a failed
    // entry, unlock or erase ends with its own box alone.
    w.failed = FlowBox{QStringLiteral("Download failed!"), QStringLiteral("Error"), QMessageBox::NoIcon,
                       QMessageBox::Ok};
    return w;
}

// ---- The readers ---------------------------------------------------------------------------------

DebugReader flashReader() {
    // byArea and resetAlways keep their default of true, so "Main Memory" picks between the two
    // sizes and a failed read is still followed by the reset. The caller must fill in the sizes,
    // read and place, which are 0 or null until then.
    DebugReader r;
    r.enterFailedLog = QStringLiteral("Enter Debug Mode failed!");
    r.progress = QStringLiteral("Read flash data: %1...");
    r.readError = QStringLiteral("Read flash error!");
    r.question = QStringLiteral("Read flash complete, do you want to save data?");
    r.logText = QStringLiteral("Read flash complete!");
    return r;
}

DebugReader readPramReader() {
    DebugReader r;
    r.leaveFrom = LeaveFrom::AnyButI2c;
    // With this off the reader takes mainSize whatever the option says, so infoSize can stay 0.
    r.byArea = false;
    r.mainSize = kMainMemory;
    r.read = readPram;
    r.place = PlaceInArea;
    r.enterFailedLog = QStringLiteral("Enter debug mode failed!");
    r.progress = QStringLiteral("Read PRAM data: %1...");
    r.readError = QStringLiteral("Read PRAM error!");
    // Only a complete read is followed by the reset. If the chip refuses it, a box says so and the
    // dump is not offered.
    r.resetAlways = false;
    r.resetFailureShown = true;
    r.releasePins = true;
    r.question = QStringLiteral("Read PRAM complete, do you want to save data?");
    r.logText = QStringLiteral("Read PRAM complete!");
    return r;
}

DebugReader flashInDebugModeReader() {
    DebugReader r = flashReader();
    r.leaveFrom = LeaveFrom::AnyButI2c;
    r.mainSize = kMainMemory;
    r.infoSize = kInformation1K;
    r.read = readArea;
    r.place = PlaceInArea;
    return r;
}

DebugReader kr4x01Reader() {
    DebugReader r = flashReader();
    // With main memory chosen, 33,792 bytes are read, the last 1,024 of them from the information
    // area. With the information area chosen it is 2,048 bytes, all below offset 0x8000 and so at
    // unchanged addresses.
    r.mainSize = kMainWithInformationTail;
    r.infoSize = kInformation2K;
    r.read = readArea2K;
    r.place = PlaceWithInformationTail;
    return r;
}

// Has the sizes and placement of the general flash reader, but reads through readAreaWords and
// keeps the default leaveFrom.
DebugReader kr3674Reader() {
    DebugReader r = flashReader();
    r.mainSize = kMainMemory;
    r.infoSize = kInformation1K;
    r.read = readAreaWords;
    r.place = PlaceInArea;
    return r;
}

// ---- The family ----------------------------------------------------------------------------------

struct WriterRow {
    unsigned code;
    const char* name;
    RepeatRule repeat;
    // A function and not a ready value, so the strings and the erase list are built when makeFlows
    // runs.
    DebugWriter (*make)();
};

struct ReaderRow {
    unsigned code;
    const char* name;
    RepeatRule repeat;
    DebugReader (*make)();
};

const WriterRow kWriters[] = {
    {TOOL_OP_WRITE_PRAM, "PRAM write in debug mode", RepeatRule::BoxesLogged, writePramWriter},
    {TOOL_OP_KR3404_WRITE_FLASH, "KR3404 flash write in debug mode", RepeatRule::BoxesShown, kr3404Writer},
    {TOOL_OP_KR3x54_WRITE_FLASH, "KR3x54 flash write in debug mode", RepeatRule::BoxesShown, kr3x54Writer},
    {TOOL_OP_KR4x04_WRITE_FLASH, "KR4x04 flash write in debug mode", RepeatRule::BoxesLogged, kr4x04Writer},
    {TOOL_OP_KR3674_WRITE_FLASH, "KR3674 flash write in debug mode", RepeatRule::BoxesShown, kr3674Writer},
    {TOOL_OP_KR4x01_DOWNLOAD, "KR4x01 download in debug mode", RepeatRule::BoxesLogged, kr4x01Download},
};

const ReaderRow kReaders[] = {
    {TOOL_OP_READ_PRAM, "PRAM read in debug mode", RepeatRule::BoxesLogged, readPramReader},
    {TOOL_OP_READ_FLASH_DEBUG, "flash read in debug mode", RepeatRule::BoxesShown, flashInDebugModeReader},
    {TOOL_OP_KR4x01_READ_FLASH, "KR4x01 flash read in debug mode", RepeatRule::BoxesLogged, kr4x01Reader},
    {TOOL_OP_KR3674_READ_FLASH, "KR3674 flash read in debug mode", RepeatRule::BoxesShown, kr3674Reader},
};

std::vector<FlowSpec> makeFlows() {
    std::vector<FlowSpec> flows;
    for (const WriterRow& row : kWriters) {
        flows.push_back({row.code, row.name,
                         [writer = row.make()](FlowContext& ctx) { RunDebugWriter(ctx, writer); }, row.repeat,
                         true});
    }
    for (const ReaderRow& row : kReaders) {
        flows.push_back({row.code, row.name,
                         [reader = row.make()](FlowContext& ctx) { RunDebugReader(ctx, reader); }, row.repeat,
                         true});
    }
    return flows;
}

}  // namespace

std::span<const FlowSpec> DebugModeFlows() {
    // Built on the first call and not changed afterwards, so the returned span stays valid until
    // static objects are destroyed at exit.
    static const std::vector<FlowSpec> flows = makeFlows();
    return flows;
}

}  // namespace debugmode
