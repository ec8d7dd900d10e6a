/*
 * Decodes script byte code into instructions and follows their branches. DecodeUncached picks the
 * beta or release decoder and passes the result to the cache. DecodeRelease reads an opcode, looks
 * up its layout and reads the operands in order, with compound kinds looking back at operands
 * already read. The read position, the last action and the current list resource are members that
 * the Read methods share, so one decode has to finish before the next begins on the same decoder.
 * DecodeReachable uses AppendCodeTargets to find where control can go.
 */
#include "formats/scripts/ScriptDecoder.h"

#include "formats/levels/Cmi.h"
#include "formats/scripts/OpcodeTable.h"
#include "formats/scripts/RecycledBlocks.h"
#include "runtime/io/Bytes.h"

#include <algorithm>
#include <new>
#include <utility>


namespace Qor::Formats::Scripts {
namespace {

// The integer at an earlier operand that selects a compound kind's layout.
std::int32_t Selector(const OperandList& operands, std::size_t index) {
    // The index counts operands of the same instruction that were read before this one. Int() is
    // strict, so a selector that is not an integer throws instead of choosing a layout by
    // accident.
    if (index >= operands.size()) {
        ThrowVectorRange();
    }
    return operands[index].Int();
}

// A stored code or data reference counts from file position 4; 0 stays 0 (none).
std::int32_t StoredToPosition(std::int32_t stored) {
    // The sum is made unsigned because signed overflow is undefined. A stored 96 becomes position
    // 100.
    return stored == 0 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(stored) + 4u);
}

void AddIfCode(const Operand& operand, std::vector<std::int32_t>& targets) {
    // An operand that was not present holds nothing rather than an integer, and is passed over
    // here like a 0.
    if (operand.IsInt() && operand.Int() != 0) {
        targets.push_back(operand.Int());
    }
}

// Operand lists of a compound kind hold a few items; room for these many is made at once.
constexpr std::size_t SmallListCapacity = 4;

} // namespace

// Bulk storage of a decoder's release instructions and their operand lists: an arena growing in
// large blocks, so that decoding allocates nothing per instruction and the tear-down frees a few
// blocks. It is released whole once the decoder and every instruction handed out are gone.
class InstructionStore {
public:
    // The first block is at least 64 KiB: a script of 10,000 bytes starts with 65,536 bytes, one
    // of 100,000 with 400,000.
    explicit InstructionStore(std::size_t scriptSize)
        : m_arena(std::max<std::size_t>(InitialBlock, scriptSize * BlockBytesPerScriptByte), RecycledBlocks()) {}
    ~InstructionStore() {
        // Operand lists give their memory back to the arena, which takes nothing back, so only
        // the instructions holding texts too long to live inside their strings need their
        // destructors run.
        for (Instruction* instruction : m_holdingLongTexts) {
            instruction->~Instruction();
        }
    }
    InstructionStore(const InstructionStore&) = delete;
    InstructionStore& operator=(const InstructionStore&) = delete;

    std::pmr::memory_resource* Lists() { return &m_arena; }
    // Records that the instruction being decoded holds a text in heap memory of its own.
    void HoldsLongText() { m_decodedHoldsLongText = true; }

    // Moves the instruction being decoded into the store.
    const Instruction* Keep(Instruction&& instruction) {
        // Reading the flag also clears it for the next instruction. If a decode threw after
        // setting it, the next instruction kept is listed too, which costs one extra destructor
        // run.
        const bool holdsLongText = std::exchange(m_decodedHoldsLongText, false);
        if (holdsLongText) {
            m_holdingLongTexts.push_back(nullptr);
        }
        void* place = m_arena.allocate(sizeof(Instruction), alignof(Instruction));
        Instruction* kept = new (place) Instruction(std::move(instruction));
        if (holdsLongText) {
            m_holdingLongTexts.back() = kept;
        }
        return kept;
    }

private:
    static constexpr std::size_t InitialBlock = std::size_t{64} << 10;
    // About what the decoded instructions of a script take per byte of it.
    static constexpr std::size_t BlockBytesPerScriptByte = 4;

    std::pmr::monotonic_buffer_resource m_arena;
    std::vector<Instruction*> m_holdingLongTexts;
    // Set through HoldsLongText while texts are read, then taken by Keep.
    bool m_decodedHoldsLongText = false;
};

namespace {

// While it lives, operand lists are made in the store and long texts are reported to it; then
// both go back to what they were, also when the decoding fails.
class StoreScope {
public:
    // The references bind to the decoder's own members, and their old values are copied in the
    // initialisers, before the body overwrites them.
    StoreScope(std::pmr::memory_resource*& lists, InstructionStore*& decoding, InstructionStore& store)
        : m_lists(lists), m_decoding(decoding), m_previousLists(lists), m_previousDecoding(decoding) {
        m_lists = store.Lists();
        m_decoding = &store;
    }
    ~StoreScope() {
        m_lists = m_previousLists;
        m_decoding = m_previousDecoding;
    }
    StoreScope(const StoreScope&) = delete;
    StoreScope& operator=(const StoreScope&) = delete;

private:
    std::pmr::memory_resource*& m_lists;
    InstructionStore*& m_decoding;
    std::pmr::memory_resource* m_previousLists;
    InstructionStore* m_previousDecoding;
};

} // namespace

// Null bytes become an empty vector, so a later read fails its range check instead of following a
// null pointer. The cache is sized from m_bytes, which therefore has to be declared before it.
ScriptDecoder::ScriptDecoder(ScriptBytes bytes)
    : m_bytes(bytes ? std::move(bytes) : std::make_shared<const std::vector<std::uint8_t>>()), m_cache(m_bytes->size()) {}

ScriptDecoder::ScriptDecoder(ScriptBytes bytes, std::int32_t mode,
                             std::unordered_map<std::int32_t, std::int32_t> betaEntries)
    : ScriptDecoder(std::move(bytes)) {
    m_mode = mode;
    m_betaEntries = std::move(betaEntries);
}

// The path map is dropped for the release layout. DecodeUncached sends only BetaMode to the beta
// decoder, so another layout value keeps its map but is decoded as release code.
std::shared_ptr<ScriptDecoder> ScriptDecoder::Create(ScriptBytes bytes, std::int32_t layout,
                                                     const std::unordered_map<std::int32_t, std::int32_t>& pathMap) {
    if (layout == ReleaseMode) {
        return std::make_shared<ScriptDecoder>(std::move(bytes));
    }
    return std::make_shared<ScriptDecoder>(std::move(bytes), layout, pathMap);
}

std::shared_ptr<ScriptDecoder> ScriptDecoder::Create(const Cmi& cmi) {
    std::unordered_map<std::int32_t, std::int32_t> pathMap;
    for (const auto& [from, to] : cmi.PathPositions) {
        // If a position were listed twice, emplace would keep the first pair.
        pathMap.emplace(from, to);
    }
    return Create(cmi.Bytes, cmi.Layout, pathMap);
}

std::shared_ptr<ScriptDecoder> ScriptDecoder::CreateBeta(ScriptBytes bytes) {
    return std::make_shared<ScriptDecoder>(std::move(bytes), BetaMode, std::unordered_map<std::int32_t, std::int32_t>{});
}

// An opcode without a release layout gives null, which is passed to the cache like an instruction.
// A read past the end throws before the cache is reached.
const InstructionPtr& ScriptDecoder::DecodeUncached(std::int32_t position) {
    // A position outside the bytes fails to read its opcode, so whatever returns here lies inside.
    InstructionPtr instruction = m_mode == BetaMode ? DecodeBetaAt(position) : DecodeRelease(position);
    return m_cache.Add(position, std::move(instruction));
}

OperandList ScriptDecoder::NewList(std::size_t capacity) const {
    OperandList list(m_lists);
    // Growing a list inside the arena would leave its old memory unused until the whole store
    // goes, so callers give the expected size up front.
    list.reserve(capacity);
    return list;
}

// Gives null for an unknown opcode and throws when the bytes end too soon. On success the
// instruction records its own position, its operands, the position after it and the last action
// read.
InstructionPtr ScriptDecoder::DecodeRelease(std::int32_t position) {
    m_position = position;
    std::int32_t opcode = ReadByte();
    m_lastAction.reset();
    // The end-of-frame opcode has no layout entry and is handled apart, so that it is not taken
    // for an unknown one.
    const std::vector<OperandKind>* layout = opcode == kEndFrame ? nullptr : ReleaseLayout(opcode);
    if (opcode != kEndFrame && !layout) {
        return nullptr;
    }
    // Made with the first known opcode, so a decoder that decodes no release instruction allocates
    // no arena.
    if (!m_store) {
        m_store = std::make_shared<InstructionStore>(m_bytes->size());
    }
    const Instruction* kept = nullptr;
    if (opcode == kEndFrame) {
        // This list lies outside the arena, but it is empty and owns no memory, so nothing is lost
        // when the store skips its destructor.
        kept = m_store->Keep(Instruction{position, opcode, OperandList(), position + 1, std::nullopt});
    } else {
        const StoreScope scope(m_lists, m_decodingStore, *m_store);
        // Built in the store's storage from the start and moved by construction only: a list
        // assigned to one made elsewhere would be copied item by item into that one's storage.
        OperandList operands = NewList(layout->size());
        // Layout order matters: the bytes follow each other in this order, and a compound kind
        // finds its selector by index among the operands already pushed.
        for (const OperandKind& kind : *layout) {
            Operand operand = ReadKind(kind, operands);
            operands.push_back(std::move(operand));
        }
        // By now m_position is just past the last operand. An opcode at 100 followed by a u8 and a
        // code32 ends at 100 + 1 + 1 + 4 = 106, which becomes Next.
        kept = m_store->Keep(Instruction{position, opcode, std::move(operands), m_position, m_lastAction});
    }
    // Shares the store's ownership: the instruction keeps the store alive wherever it goes.
    return InstructionPtr(m_store, kept);
}

// Walks depth first and returns the number of visited positions, including those whose opcode is
// unknown. Beta code is not walked here and gives 0.
std::int32_t ScriptDecoder::DecodeReachable(const std::vector<std::int32_t>& entries) {
    if (m_mode == BetaMode) {
        return 0;
    }
    std::vector<std::int32_t> stack(entries.begin(), entries.end());
    // Positions inside the bytes are marked in a bitmap; others fail to decode on first visit.
    std::vector<bool, std::pmr::polymorphic_allocator<bool>> visited(m_bytes->size(), false, RecycledBlocks());
    std::int32_t count = 0;
    auto firstVisit = [&](std::int32_t p) {
        // Counted as a first visit so that the position goes on to be decoded, where its range
        // error is raised, rather than being skipped silently.
        if (p < 0 || static_cast<std::size_t>(p) >= visited.size()) {
            return true;
        }
        if (visited[static_cast<std::size_t>(p)]) {
            return false;
        }
        visited[static_cast<std::size_t>(p)] = true;
        return true;
    };
    while (!stack.empty()) {
        std::int32_t p = stack.back();
        stack.pop_back();
        while (firstVisit(p)) {
            ++count;
            const InstructionPtr& instruction = DecodeAt(p);
            if (!instruction || instruction->Id == kEndFrame) {
                break;
            }
            // Pushed before the stop test: a stop opcode ends the fall-through, but its targets
            // still have to be walked.
            AppendCodeTargets(*instruction, stack);
            if (IsStopOpcode(instruction->Id)) {
                break;
            }
            p = instruction->Next;
        }
    }
    return count;
}

std::vector<std::int32_t> ScriptDecoder::GetCodeTargets(const Instruction& instruction) {
    std::vector<std::int32_t> targets;
    AppendCodeTargets(instruction, targets);
    return targets;
}

// Collects targets from two places: operands whose kind is a code reference, at top level or
// inside repeat groups, and the instruction's action. Targets of 0 are left out, and duplicates
// are kept for the caller to filter.
void ScriptDecoder::AppendCodeTargets(const Instruction& instruction, std::vector<std::int32_t>& targets) {
    if (const std::vector<OperandKind>* layout = ReleaseLayout(instruction.Id)) {
        // Every kind of the layout reads its operand, whatever the kind, so a short list fails
        // before anything is added.
        if (instruction.Operands.size() < layout->size()) {
            ThrowVectorRange();
        }
        for (std::size_t i = 0; i < layout->size(); ++i) {
            const OperandKind& kind = (*layout)[i];
            // Data32 is read exactly like Code32 but names data, so it is not followed. Action
            // operands are covered by the Action field further down.
            if (kind.Id != KindId::Code32 && kind.Id != KindId::Op158HitTarget && kind.Id != KindId::Repeat) {
                continue;
            }
            const Operand& operand = instruction.Operands[i];
            if (kind.Id != KindId::Repeat) {
                AddIfCode(operand, targets);
                continue;
            }
            if (!operand.IsList()) {
                continue;
            }
            // ReadRepeat makes one inner list per group, in the order of kind.Group, so index j
            // fits both. For a group of u8 and code32, the items (1, 200) and (2, 0) add only 200.
            for (const Operand& group : operand.List()) {
                const OperandList& items = group.List();
                for (std::size_t j = 0; j < kind.Group.size(); ++j) {
                    if (kind.Group[j] != KindId::Code32) {
                        continue;
                    }
                    if (j >= items.size()) {
                        ThrowVectorRange();
                    }
                    AddIfCode(items[j], targets);
                }
            }
        }
    }
    // Goto and Gosub fill Target alone, GosubEither fills both, and Return leaves both at 0 and
    // adds nothing.
    if (instruction.Action && instruction.Action->Mode != ActionMode::None) {
        if (instruction.Action->Target != 0) {
            targets.push_back(instruction.Action->Target);
        }
        if (instruction.Action->Target2 != 0) {
            targets.push_back(instruction.Action->Target2);
        }
    }
}

// Parses the name on each call, then reads at the current position. The operands passed in serve
// only as selectors for compound kinds.
Operand ScriptDecoder::Read(const std::string& kind, const OperandList& operands) {
    return ReadKind(ParseOperandKind(kind), operands);
}

Operand ScriptDecoder::ReadKind(const OperandKind& kind, const OperandList& operands) {
    if (kind.Id == KindId::Repeat) {
        return ReadRepeat(kind.Group);
    }
    // Relies on the order of the enum: each kind from Op4CommandArgs on is compound. A new simple
    // kind has to be placed before it, or it would be sent to the wrong reader.
    if (kind.Id >= KindId::Op4CommandArgs) {
        return ReadCompound(kind.Id, operands);
    }
    return ReadSimple(kind.Id);
}

Operand ScriptDecoder::ReadSimple(KindId kind) {
    switch (kind) {
    case KindId::U8:
        return ReadByte();
    case KindId::S8:
        // The byte 0xFE arrives as 254 and becomes -2.
        return static_cast<std::int32_t>(static_cast<std::int8_t>(ReadByte()));
    case KindId::U16: {
        std::int32_t value = Bytes::UInt16At(Span(), m_position);
        m_position += 2;
        return value;
    }
    case KindId::S16: {
        std::int32_t value = Bytes::Int16At(Span(), m_position);
        m_position += 2;
        return value;
    }
    // Both share the signed reader, so an unsigned 4294967295 comes out as -1.
    case KindId::U32:
    case KindId::S32:
        return ReadInt32();
    case KindId::F32:
        return ReadSingle();
    case KindId::Pstr:
        return ReadPstr();
    case KindId::Code32:
    case KindId::Data32:
        return ReadCode();
    case KindId::Action:
        return ReadAction();
    case KindId::Value:
        return ReadValue();
    case KindId::Cond: {
        OperandList list = NewList(3);
        std::int32_t op = ReadByte();
        list.emplace_back(op);
        list.emplace_back(ReadSingle());
        // Operators 7 and 8 take a second number, which makes the condition 9 bytes long instead
        // of 5.
        if (op == 7 || op == 8) {
            list.emplace_back(ReadSingle());
        }
        return list;
    }
    // Repeat and the compound kinds end here, so a repeat group can hold simple kinds only.
    default:
        ThrowVectorRange();
    }
}

// The count is one byte, so there are 0 to 255 groups, and 0 gives an empty list. Two groups of u8
// and s16 take 1 + 2 * 3 = 7 bytes. A group of one kind still gets its own inner list, which
// AppendCodeTargets expects.
Operand ScriptDecoder::ReadRepeat(const std::vector<KindId>& group) {
    std::int32_t count = ReadByte();
    OperandList groups = NewList(static_cast<std::size_t>(count));
    for (std::int32_t g = 0; g < count; ++g) {
        OperandList items = NewList(group.size());
        for (KindId kind : group) {
            items.push_back(ReadSimple(kind));
        }
        groups.emplace_back(std::move(items));
    }
    return groups;
}

// Reads an operand whose layout depends on an earlier operand or on its own first byte. Where a
// case has no data, an empty operand is returned and no byte is consumed; it still fills its
// place, so the selector indexes of later operands stay right.
Operand ScriptDecoder::ReadCompound(KindId kind, const OperandList& operands) {
    OperandList list = NewList(SmallListCapacity);
    switch (kind) {
    case KindId::Op4CommandArgs: {
        std::int32_t command = Selector(operands, 0);
        if (command == 43) {
            ReadSingles(2, list);
            return list;
        }
        // Going through ReadAction also records the action, so its targets are followed like those
        // of a plain action operand.
        if (command == 7) {
            return ReadAction();
        }
        return {};
    }
    case KindId::Op4SelectorArgs: {
        // The reads follow byte order: 6 and 10 give a number then a text, 5 gives a text then an
        // integer, and 2, 4 and 7 give a text alone. Other values give an empty list and read
        // nothing.
        std::int32_t s = Selector(operands, 2);
        if (s == 6 || s == 10) {
            list.emplace_back(ReadSingle());
        }
        if (s == 2 || s == 4 || s == 5 || s == 6 || s == 7 || s == 10) {
            list.emplace_back(ReadPstr());
        }
        if (s == 5) {
            list.emplace_back(ReadInt32());
        }
        return list;
    }
    case KindId::Op2Origin:
        if (Selector(operands, 4) != 0) {
            return {};
        }
        ReadSingles(3, list);
        return list;
    case KindId::Op164Params:
        if (Selector(operands, 0) == 0) {
            return {};
        }
        ReadSingles(4, list);
        return list;
    case KindId::Op42Part: {
        std::string part = ReadPstr();
        // A text that is not empty is the whole operand. An empty one is followed by a second
        // text, and the list form tells the two cases apart.
        if (!part.empty()) {
            return part;
        }
        list.emplace_back(std::string());
        list.emplace_back(ReadPstr());
        return list;
    }
    case KindId::Op249Sound:
        return Selector(operands, 0) == 1 ? Operand(ReadPstr()) : Operand();
    case KindId::Op250TypeName:
        return Selector(operands, 0) == 255 ? Operand(ReadPstr()) : Operand();
    case KindId::Op250Box:
        // Four numbers take 16 bytes and six take 24, so a wrong choice would misplace everything
        // read after them.
        ReadSingles(Selector(operands, 2) == 2 ? 4 : 6, list);
        return list;
    case KindId::Op174B:
    case KindId::Op175B: {
        std::int32_t s = Selector(operands, 1);
        return s == 7 || s == 8 ? Operand(ReadSingle()) : Operand();
    }
    case KindId::Op129Parts: {
        std::int32_t s = Selector(operands, 0);
        // Outside 0 to 2 there is no count byte, so nothing may be read.
        if (s < 0 || s > 2) {
            return {};
        }
        std::int32_t count = ReadByte();
        for (std::int32_t i = 0; i < count; ++i) {
            list.emplace_back(ReadPstr());
        }
        return list;
    }
    case KindId::Op132Position:
        if (Selector(operands, 1) != 255) {
            return {};
        }
        ReadSingles(3, list);
        return list;
    case KindId::Op89Position: {
        std::int32_t flags = Selector(operands, 0);
        // The bits are tested in this order and the first one set decides: flags 0x30 read three
        // numbers, not a byte.
        if (flags & 0x10) {
            ReadSingles(3, list);
            return list;
        }
        if (flags & 0x20) {
            return ReadByte();
        }
        if (flags & 0x40) {
            ReadSingles(3, list);
            return list;
        }
        return {};
    }
    case KindId::Op61Origin: {
        std::int32_t b = ReadByte();
        list.emplace_back(b);
        if (b != 0) {
            list.emplace_back(ReadPstr());
        } else {
            list.emplace_back(ReadByte());
        }
        return list;
    }
    case KindId::Op83Args: {
        std::int32_t b = ReadByte();
        // The byte just read is already the scope of a value, so it is handed on instead of being
        // read again.
        if (b != 255) {
            return ReadValue(b);
        }
        list.emplace_back(b);
        ReadSingles(2, list);
        return list;
    }
    case KindId::Op159Position: {
        std::int32_t s = ReadByte();
        list.emplace_back(s);
        if (s == 1 || s == 2) {
            ReadSingles(3, list);
        }
        return list;
    }
    case KindId::Op189Args: {
        std::int32_t s = ReadByte();
        list.emplace_back(s);
        ReadSingles(s == 0 ? 2 : s == 1 ? 1 : 0, list);
        return list;
    }
    case KindId::Op180Offset:
    case KindId::Op224Params:
    case KindId::Op242Params: {
        std::int32_t s = ReadByte();
        list.emplace_back(s);
        if (s != 0) {
            // The three kinds share a mode byte and differ in how many numbers follow a non-zero
            // one: 3, 2 or 12.
            ReadSingles(kind == KindId::Op180Offset ? 3 : kind == KindId::Op224Params ? 2 : 12, list);
        }
        return list;
    }
    case KindId::Op203Height: {
        std::int32_t s = ReadByte();
        list.emplace_back(s);
        if (s == 1) {
            ReadSingles(1, list);
        }
        return list;
    }
    case KindId::Op193Mode: {
        std::int32_t m = ReadByte();
        list.emplace_back(m);
        if (m == 3) {
            list.emplace_back(ReadPstr());
        }
        return list;
    }
    case KindId::Op245Args:
    case KindId::Op228TypeName: {
        // A non-zero first byte is the length byte of a name; zero is followed by an index byte.
        std::int32_t length = Bytes::InBounds(m_position, 1, Span().size()) ? Span()[static_cast<std::size_t>(m_position)] : -1;
        // The length was only peeked at, so ReadPstr reads it again as its own length byte. At the
        // end of the bytes it is -1, which also leads to ReadPstr, and that throws.
        if (length != 0) {
            std::string name = ReadPstr();
            if (kind == KindId::Op228TypeName) {
                return name;
            }
            list.emplace_back(std::move(name));
            return list;
        }
        // Steps over the zero byte that the peek left in place.
        ReadByte();
        std::int32_t index = ReadByte();
        if (kind == KindId::Op228TypeName) {
            list.emplace_back(std::string());
            list.emplace_back(index);
            return list;
        }
        list.emplace_back(index);
        list.emplace_back(ReadPstr());
        return list;
    }
    case KindId::Op248Args: {
        std::int32_t m = ReadByte();
        list.emplace_back(m);
        list.emplace_back(ReadSingle());
        // Together with the number above, mode 0 has three numbers and other modes have two.
        ReadSingles(m == 0 ? 2 : 1, list);
        return list;
    }
    case KindId::Op172Position:
    case KindId::Op178Position: {
        std::int32_t m = ReadByte();
        list.emplace_back(m);
        if (m == 3) {
            list.emplace_back(ReadByte());
        } else {
            ReadSingles(3, list);
        }
        return list;
    }
    case KindId::Op173Target: {
        std::string name = ReadPstr();
        list.emplace_back(name);
        // Only an empty name is followed by a second text and four numbers, so the list holds
        // either 1 item or 6.
        if (name.empty()) {
            list.emplace_back(ReadPstr());
            ReadSingles(4, list);
        }
        return list;
    }
    case KindId::Op181Source: {
        std::int32_t m = ReadByte();
        list.emplace_back(m);
        // Mode 1 has 13 bytes after the mode byte (1 + 8 + 4) and mode 0 has 5 (1 + 4). Other
        // modes have none.
        if (m == 1) {
            list.emplace_back(ReadByte());
            ReadSingles(2, list);
            list.emplace_back(ReadInt32());
        } else if (m == 0) {
            list.emplace_back(ReadByte());
            list.emplace_back(ReadInt32());
        }
        return list;
    }
    case KindId::Op158HitTarget:
        // Bit value 2 of the third operand says whether a code reference is stored.
        // AppendCodeTargets follows it when present.
        return (Selector(operands, 2) & 2) != 0 ? Operand(ReadCode()) : Operand();
    default:
        ThrowVectorRange();
    }
}

std::int32_t ScriptDecoder::ReadByte() {
    // The negative test comes first because the cast would turn a negative position into a huge
    // one. The position moves only after a successful check.
    if (m_position < 0 || static_cast<std::size_t>(m_position) >= m_bytes->size()) {
        ThrowVectorRange();
    }
    return (*m_bytes)[static_cast<std::size_t>(m_position++)];
}

std::int32_t ScriptDecoder::ReadInt32() {
    std::int32_t value = Bytes::Int32At(Span(), m_position);
    m_position += 4;
    return value;
}

std::int32_t ScriptDecoder::ReadCode() {
    return StoredToPosition(ReadInt32());
}

float ScriptDecoder::ReadSingle() {
    float value = Bytes::SingleAt(Span(), m_position);
    m_position += 4;
    return value;
}

void ScriptDecoder::ReadSingles(int count, OperandList& into) {
    for (int i = 0; i < count; ++i) {
        into.emplace_back(ReadSingle());
    }
}

// A length byte, 0 to 255, comes before the characters. A text of 3 characters moves the position
// by 4.
std::string ScriptDecoder::ReadPstr() {
    std::int32_t length = ReadByte();
    std::string text = Bytes::StringAt(Span(), m_position, length);
    m_position += length;
    // A capacity above that of an empty string means the characters live on the heap instead of
    // inside the string object. The store has to know, because it skips the destructors of
    // instructions not reported to it. Outside a store scope the pointer is null and the text is
    // freed in the usual way.
    if (m_decodingStore != nullptr && text.capacity() > std::string().capacity()) {
        m_decodingStore->HoldsLongText();
    }
    return text;
}

// The first byte sets the length: 12 and 252 take 5 bytes with their one target, 254 takes 9 with
// two, and 253 stands alone. Any other byte is kept in Code with Mode None.
Action ScriptDecoder::ReadAction() {
    std::int32_t byte = ReadByte();
    Action action;
    switch (byte) {
    case 12:
        action.Mode = ActionMode::Goto;
        action.Target = ReadCode();
        break;
    case 252:
        action.Mode = ActionMode::Gosub;
        action.Target = ReadCode();
        break;
    case 253:
        action.Mode = ActionMode::Return;
        break;
    case 254:
        action.Mode = ActionMode::GosubEither;
        action.Target = ReadCode();
        action.Target2 = ReadCode();
        break;
    default:
        action.Code = byte;
        break;
    }
    // DecodeRelease copies this into the instruction, so if one layout reads several actions, the
    // last one is kept there.
    m_lastAction = action;
    return action;
}

Operand ScriptDecoder::ReadValue(std::int32_t scope) {
    // Scope 3 is a number stored in place, 4 bytes long. Other scopes are followed by a one-byte
    // index.
    if (scope == 3) {
        return ReadSingle();
    }
    return VariableRef{scope, ReadByte()};
}

} // namespace Qor::Formats::Scripts
