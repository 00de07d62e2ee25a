/*
 * Implements JsonBag, a reference-counted handle to a BagData that holds either an array of values
 * or an object whose values run parallel to a list of name entries. Copies of a handle share one
 * BagData through retain and release, while clone, cloneItem and setCloneItem build deep copies
 * instead. Reads go through readPosition and writes through storeItem, which take 1-based
 * positions for arrays and names for objects. Objects with more than IndexThreshold names keep a
 * hash index, which removeAt and appendMember keep in step. Setting changes are pushed down to
 * nested bags by passOn, and json and setJson hand off to the writer and the parser.
 */
#include "jsonbag_p.h"

namespace vx {

using namespace jsondetail;

namespace jsondetail {

BagData::BagData()
{
    // Only newLine needs setting here; the other settings keep their member defaults.
    settings.newLine = defaultNewLine();
}

// Takes a 0-based position. For objects the parallel name goes too, and the index is rebuilt
// because every later position shifts down by one; falling to IndexThreshold names or fewer drops
// the index altogether.
void BagData::removeAt(qsizetype position)
{
    values.erase(values.begin() + position);
    if (!isArray) {
        names.erase(names.begin() + position);
        rebuildIndex();
    }
}

void BagData::appendMember(NameEntry &&name, JsonValue &&value)
{
    // The value goes in first; if adding the name throws, the value is popped again so values and
    // names always keep the same length.
    values.push_back(std::move(value));
    try {
        names.push_back(std::move(name));
    } catch (...) {
        values.pop_back();
        throw;
    }
    // An existing index only needs the new last slot; without one, a table is built the first time
    // the count passes IndexThreshold, that is when the ninth name arrives.
    const auto count = qsizetype(names.size());
    if (!index.empty())
        indexInsert(index, names.data(), count - 1);
    else if (count > IndexThreshold)
        indexBuild(index, names.data(), count);
}

void BagData::rebuildIndex()
{
    // Up to the threshold the vector is swapped with an empty one to free its memory, and find
    // then works without a table.
    if (qsizetype(names.size()) > IndexThreshold)
        indexBuild(index, names.data(), qsizetype(names.size()));
    else
        std::vector<quint32>().swap(index);
}

} // namespace jsondetail

namespace {

std::u16string_view textOf(QStringView s)
{
    // The view points at the QStringView's own UTF-16 units; nothing is copied.
    return {s.utf16(), size_t(s.size())};
}

// 0-based position of the item that key reads.
qsizetype readPosition(const BagData *d, const JsonKey &key)
{
    // Unlike exists, a null, invalid, out-of-range or unknown key raises here instead of giving -1
    // or false.
    if (key.isNull())
        raiseOwn(jsonerr::KeyMissing, QStringLiteral("Key must be provided, a String or an index"));
    if (key.isInvalid())
        raise(jsonerr::TypeMismatch);
    const auto count = qsizetype(d->values.size());
    // Positions are 1-based for both kinds: with 3 items, 1..3 map to 0..2, and 0 or 4 raise
    // SubscriptOutOfRange.
    if (key.isPosition()) {
        if (key.position() < 1 || key.position() > count)
            raise(jsonerr::SubscriptOutOfRange);
        return qsizetype(key.position() - 1);
    }
    // Names are accepted only in object bags.
    if (d->isArray)
        raiseOwn(jsonerr::ArrayByKey, QStringLiteral("Array values can only be acessed by index"));
    const std::u16string_view name = textOf(key.name());
    const qsizetype i = d->find(name, hashName(name));
    if (i < 0)
        raiseOwn(jsonerr::KeyNotFound, QStringLiteral("Requested Item by key doesn't exist (case mismatch?)"));
    return i;
}

[[noreturn]] void raiseNotJsonBag()
{
    raiseOwn(jsonerr::NotJsonBag, QStringLiteral("JsonBag does not support objects of other classes"));
}

void storeItem(BagData *d, const JsonKey &key, JsonValue value)
{
    // Values of kind Object are refused; only bags may be nested.
    if (value.kind() == JsonValue::Kind::Object)
        raiseNotJsonBag();
    const auto count = qsizetype(d->values.size());
    if (d->isArray) {
        if (key.isName())
            raiseOwn(jsonerr::ArrayChangeByKey,
                     QStringLiteral("Array values can only be changed by index or added via Null"));
        if (key.isInvalid())
            raise(jsonerr::TypeMismatch);
        // A null key or a position past the end appends: with 3 items, position 7 adds the value
        // as item 4. Positions below 1 raise.
        if (key.isNull() || key.position() > count) {
            d->values.push_back(std::move(value));
            return;
        }
        if (key.position() < 1)
            raise(jsonerr::SubscriptOutOfRange);
        d->values[size_t(key.position() - 1)] = std::move(value);
        return;
    }
    // Object members are written by name only.
    if (!key.isName())
        raiseOwn(jsonerr::ObjectChangeByIndex,
                 QStringLiteral("Object values can only be changed or added by key not by index"));
    const std::u16string_view name = textOf(key.name());
    const quint32 hash = hashName(name);
    const qsizetype i = d->find(name, hash);
    // A name that is already last is overwritten in place; any other existing name is removed and
    // appended again, so the most recently written member is always last, as the parser does with
    // repeated names.
    if (i >= 0 && i == count - 1) {
        d->values[size_t(i)] = std::move(value);
        return;
    }
    // The entry is built before anything is removed, so if making the string throws, the bag is
    // left unchanged.
    NameEntry entry{Access::makeString(name), hash};
    if (i >= 0)
        d->removeAt(i);
    d->appendMember(std::move(entry), std::move(value));
}

JsonBag cloneBag(const BagData *source, int depth)
{
    // Each level adds one to depth, so nesting beyond MaxDepth raises OutOfStackSpace instead of
    // recursing further.
    if (depth > JsonBag::MaxDepth)
        raise(jsonerr::OutOfStackSpace);
    JsonBag copy;
    BagData *c = Access::data(copy);
    c->settings = source->settings;
    c->isArray = source->isArray;
    c->values.reserve(source->values.size());
    for (const JsonValue &v : source->values) {
        // Nested bags are cloned recursively; every other value is copied as a JsonValue.
        if (const BagData *child = Access::bagOf(v))
            c->values.emplace_back(cloneBag(child, depth + 1));
        else
            c->values.push_back(v);
    }
    // Names and index can be copied as they are, because the clone keeps the same items in the
    // same positions.
    c->names = source->names;
    c->index = source->index;
    return copy;
}

template <typename Apply>
void passOn(BagData *d, const Apply &apply, int depth = 0)
{
    if (depth > JsonBag::MaxDepth)
        raise(jsonerr::OutOfStackSpace);
    // The setting goes to this bag first, then to each nested bag, with the same depth limit as
    // cloneBag.
    apply(d->settings);
    for (const JsonValue &v : d->values) {
        if (BagData *child = Access::bagOf(v))
            passOn(child, apply, depth + 1);
    }
}

// The new bag inherits the parent's settings but none of its items.
JsonBag newChild(const BagData *parent, bool isArray)
{
    JsonBag child;
    BagData *c = Access::data(child);
    c->settings = parent->settings;
    c->isArray = isArray;
    return child;
}

} // namespace

JsonBag::JsonBag() : d(new BagData) {}

JsonBag::JsonBag(const JsonBag &other) noexcept : d(other.d)
{
    // Copying shares the BagData and counts one more reference.
    d->retain();
}

JsonBag &JsonBag::operator=(const JsonBag &other) noexcept
{
    // Retaining before releasing keeps self-assignment from freeing the data.
    other.d->retain();
    d->release();
    d = other.d;
    return *this;
}

JsonBag::~JsonBag()
{
    d->release();
}

JsonValue JsonBag::item(const JsonKey &key) const
{
    return d->values[size_t(readPosition(d, key))];
}

void JsonBag::setItem(const JsonKey &key, const JsonValue &value)
{
    storeItem(d, key, value);
}

JsonValue JsonBag::cloneItem(const JsonKey &key) const
{
    const JsonValue &v = d->values[size_t(readPosition(d, key))];
    // Depth starts at 1 because the item sits one level below this bag.
    if (const BagData *child = Access::bagOf(v))
        return cloneBag(child, 1);
    return v;
}

void JsonBag::setCloneItem(const JsonKey &key, const JsonValue &value)
{
    if (value.kind() == JsonValue::Kind::Object)
        raiseNotJsonBag();
    // A nested bag is deep-copied first, so the stored item refers to new BagData rather than to
    // value's.
    if (const BagData *child = Access::bagOf(value))
        storeItem(d, key, cloneBag(child, 1));
    else
        storeItem(d, key, value);
}

bool JsonBag::itemIsJson(const JsonKey &key) const
{
    // True only when the item is a nested bag.
    return d->values[size_t(readPosition(d, key))].isBag();
}

QString JsonBag::itemJson(const JsonKey &key) const
{
    const JsonValue &v = d->values[size_t(readPosition(d, key))];
    const BagData *child = Access::bagOf(v);
    // Only nested bags have JSON text of their own.
    if (!child)
        raiseOwn(jsonerr::SimpleItemJson, QStringLiteral("Simple Item cannot be retrieved as JSON text"));
    return writeJson(child);
}

void JsonBag::setItemJson(const JsonKey &key, QStringView text)
{
    // The child is parsed with this bag's settings, so for example decimalMode decides how its
    // numbers are read. It is stored only after parsing succeeds, so a failed parse leaves this
    // bag unchanged.
    JsonBag child = newChild(d, false);
    child.setJson(text);
    storeItem(d, key, child);
}

JsonValue JsonBag::name(int index) const
{
    // For arrays the number passed in comes back unchanged, without a range check; object names
    // are looked up 1-based.
    if (d->isArray)
        return JsonValue(index);
    if (index < 1 || index > qsizetype(d->names.size()))
        raise(jsonerr::SubscriptOutOfRange);
    return d->names[size_t(index - 1)].name;
}

bool JsonBag::exists(const JsonKey &key) const noexcept
{
    // Never raises: null or invalid keys, and names used on an array, give false.
    if (key.isPosition())
        return key.position() >= 1 && key.position() <= qsizetype(d->values.size());
    if (!key.isName() || d->isArray)
        return false;
    const std::u16string_view name = textOf(key.name());
    return d->find(name, hashName(name)) >= 0;
}

void JsonBag::remove(const JsonKey &key)
{
    // A missing name or an out-of-range position does nothing; only a name used on an array
    // raises.
    if (key.isName()) {
        if (d->isArray)
            raiseOwn(jsonerr::RemoveByKeyInArray, QStringLiteral("Must remove by index for arrays"));
        const std::u16string_view name = textOf(key.name());
        const qsizetype i = d->find(name, hashName(name));
        if (i >= 0)
            d->removeAt(i);
        return;
    }
    if (key.isPosition() && key.position() >= 1 && key.position() <= qsizetype(d->values.size()))
        d->removeAt(qsizetype(key.position() - 1));
}

void JsonBag::clear()
{
    // Swapping with empty vectors frees the storage. isArray is reset, so the bag can become
    // either kind again; settings are kept.
    std::vector<JsonValue>().swap(d->values);
    std::vector<NameEntry>().swap(d->names);
    std::vector<quint32>().swap(d->index);
    d->isArray = false;
}

int JsonBag::count() const noexcept
{
    return int(d->values.size());
}

JsonBag JsonBag::addNewArray(const JsonKey &key)
{
    // The new child inherits the settings and is stored under key by the storeItem rules before it
    // is returned.
    JsonBag child = newChild(d, true);
    storeItem(d, key, child);
    return child;
}

JsonBag JsonBag::addNewObject(const JsonKey &key)
{
    JsonBag child = newChild(d, false);
    storeItem(d, key, child);
    return child;
}

JsonBag JsonBag::clone() const
{
    return cloneBag(d, 0);
}

bool JsonBag::isArray() const noexcept
{
    return d->isArray;
}

void JsonBag::setIsArray(bool value)
{
    // The kind can change only while the bag is empty.
    if (!d->values.empty())
        raiseOwn(jsonerr::IsArrayChange,
                 QStringLiteral("Cannot change IsArray setting after items have been added"));
    d->isArray = value;
}

bool JsonBag::decimalMode() const noexcept
{
    return d->settings.decimalMode;
}

void JsonBag::setDecimalMode(bool value)
{
    // Setters walk all nested bags, while getters read this bag only.
    passOn(d, [value](Settings &s) { s.decimalMode = value; });
}

bool JsonBag::whitespace() const noexcept
{
    return d->settings.whitespace;
}

void JsonBag::setWhitespace(bool value)
{
    passOn(d, [value](Settings &s) { s.whitespace = value; });
}

qint16 JsonBag::whitespaceIndent() const noexcept
{
    return d->settings.indent;
}

void JsonBag::setWhitespaceIndent(int value)
{
    // Indents outside 1..32 raise before any bag is changed.
    if (value < 1 || value > 32)
        raise(jsonerr::InvalidPropertyValue);
    passOn(d, [value](Settings &s) { s.indent = qint16(value); });
}

QString JsonBag::whitespaceNewLine() const
{
    return d->settings.newLine;
}

void JsonBag::setWhitespaceNewLine(const QString &value)
{
    // An empty line break is refused.
    if (value.isEmpty())
        raise(jsonerr::InvalidPropertyValue);
    passOn(d, [&value](Settings &s) { s.newLine = value; });
}

QString JsonBag::json() const
{
    return writeJson(d);
}

void JsonBag::setJson(QStringView text)
{
    // Clearing first gives parseJson the empty bag it expects. Settings survive the clear, so
    // parsed children take them; on a parse error, the top-level items completed before it stay in
    // the bag.
    clear();
    parseJson(d, text);
}

QStringList JsonBag::version()
{
    return {QStringLiteral("2"), QStringLiteral("1")};
}

JsonBag::const_iterator JsonBag::begin() const noexcept
{
    // Iteration walks values in storage order, which for objects matches the order of names.
    return d->values.data();
}

JsonBag::const_iterator JsonBag::end() const noexcept
{
    return d->values.data() + d->values.size();
}

} // namespace vx
