#include <beamio/packet/header_record.hpp>

#include <stdexcept>

namespace beamio {

header_record::header_record(const header& view) {
    if (view.id_list().count > id_list.size())
        throw std::range_error("header_record: more than 254 entries in the id list");
    for (size_t i = 0; i < type_id.size(); ++i) {
        type_id[i] = view.type_id()[i];
        build[i] = view.build()[i];
        serial[i] = view.serial()[i];
    }
    for (const auto& listed : view.id_list())
        id_list[count++] = {listed.version(), listed.id()};
}

void header_record::store(header& view) const {
    if (count > view.id_list().size())
        throw_short_sequence();
    for (size_t i = 0; i < type_id.size(); ++i) {
        view.type_id()[i] = type_id[i];
        view.build()[i] = build[i];
        view.serial()[i] = serial[i];
    }
    view.id_list().resize(count);
    for (size_t i = 0; i < count; ++i) {
        view.id_list()[i].version() = id_list[i].version;
        view.id_list()[i].id() = id_list[i].id;
    }
}

} // namespace beamio
