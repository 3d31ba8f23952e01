// The calibration as JSON, in both directions.

#include "impl.hpp"

#include <beamio/scanmech/description.hpp>

#include <ostream>

namespace beamio {
namespace {

using dyntrig_row = pointcloud::dyntrig_row;

// Writes the calibration as a JSON object and takes some of it back from a packet.
// on_kzp_parameters only parses and stores the text; apply_parameters later copies the trigger,
// mechanism, range and reflectance tables and range offset into the members, leaving alone those
// the text lacks. The other values of write_parameters are written but not read here. The column
// list below serves both directions, so the trigger's keys agree.
constexpr std::pair<const char*, float dyntrig_row::*> dyntrig_columns[] = {
    {"thra1", &dyntrig_row::thra1}, {"del1", &dyntrig_row::del1}, {"dec1", &dyntrig_row::dec1},
    {"thra2", &dyntrig_row::thra2}, {"del2", &dyntrig_row::del2}, {"dec2", &dyntrig_row::dec2}};

template <class Number>
void put_array(ptree& tree, const std::string& key, const std::vector<Number>& numbers) {
    // The key is added even for an empty list, which gives a member without elements.
    ptree& array = tree.add_child(key, {});
    for (const Number number : numbers)
        add_element(array).put_value(number);
}

void put_table(ptree& tree, const std::string& key, float delta, const std::vector<float>& table) {
    // An empty table is left out altogether, and get_table then keeps the table it has.
    if (table.empty())
        return;
    // The spacing goes beside the array under its own key, as in "nrange" and "nrange_delta".
    tree.put(key + "_delta", delta);
    put_array(tree, key, table);
}

void get_table(const ptree& tree, const std::string& key, float& delta, std::vector<float>& table) {
    const auto array = tree.get_child_optional(key);
    if (!array)
        return;
    // Once the array exists its delta is read too. Both go into locals first, so an exception from
    // a bad number can't leave a new delta with an old table.
    const auto new_delta = get_number<float>(tree, key + "_delta");
    std::vector<float> new_table;
    for (const auto& element : *array)
        new_table.push_back(get_number<float>(element.second));
    delta = new_delta;
    table = std::move(new_table);
}

void put_dyntrig(ptree& tree, const pointcloud& cloud) {
    tree.put("offset", cloud.dyntrig_offset);
    tree.put("scale", cloud.dyntrig_scale);
    ptree& table = tree.add_child("table", {});
    for (const dyntrig_row& row : cloud.dyntrig_table) {
        ptree& element = add_element(table);
        for (const auto& [key, column] : dyntrig_columns)
            element.put(key, row.*column);
    }
}

void get_dyntrig(const ptree& tree, pointcloud& cloud) {
    // Offset and scale are read without a default, while a missing table counts as an empty one,
    // which turns suppress_artefacts into a no-op.
    const auto offset = get_number<float>(tree, "offset");
    const auto scale = get_number<float>(tree, "scale");
    std::vector<dyntrig_row> table;
    for (const auto& element : tree.get_child("table", empty_ptree)) {
        dyntrig_row& row = table.emplace_back();
        for (const auto& [key, column] : dyntrig_columns)
            row.*column = get_number<float>(element.second, key);
    }
    cloud.dyntrig_offset = offset;
    cloud.dyntrig_scale = scale;
    cloud.dyntrig_table = std::move(table);
    // Makes write_parameters include the trigger again, even when its table is empty.
    cloud.dyntrig_on = true;
}

/// The first member of that name; a lookup by key may give any of several.
const ptree* first_member(const ptree& tree, const std::string& key) {
    // Goes through the members in document order, which matters because write_parameters adds one
    // "scanmech" per model.
    for (const auto& [name, member] : tree)
        if (name == key)
            return &member;
    return nullptr;
}

} // namespace

void pointcloud::on_kzp_parameters(const kzp_parameters& packet) {
    // The count comes from the packet and has to be checked before the loop indexes the text by
    // it.
    if (packet.char_count() > packet.json_text().size())
        throw_short_sequence();
    std::string text(packet.char_count(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = packet.json_text()[i].field_1();
    const ptree document = parse_json(text);
    // Replaces what an earlier packet left. Without a "pointcloud" member the tree is empty, and
    // applying it changes nothing.
    state->parameters = document.get_child("pointcloud", empty_ptree);
}

// The models have to exist by now, as one added later doesn't get the description until this runs
// again. The stored tree isn't used up, so that is possible.
void pointcloud::apply_parameters() {
    const ptree& parameters = state->parameters;
    if (const auto trigger = parameters.get_child_optional("dyntrig"))
        get_dyntrig(*trigger, *this);
    // The first description goes to each of the models, even if the text has several.
    if (const ptree* description = first_member(parameters, "scanmech"))
        for (const auto& model : models)
            read_description(*description, *model);
    get_table(parameters, "nrange", nrange_delta, nrange);
    get_table(parameters, "refltab", refltab_delta, refltab);
    if (const auto offset = parameters.get_child_optional("delta_rg"))
        delta_rg = get_number<double>(*offset);
}

void pointcloud::write_parameters(std::ostream& out) {
    ptree tree;
// The member's name becomes the JSON key, so renaming a member also changes the output.
#define PUT(member) tree.put(#member, member)
    PUT(type_id);
    if (!ident.empty())
        PUT(ident);
    PUT(serial), PUT(build), PUT(unambiguous_range);
    // The gate matters only when the zone is chosen by it, not when the number of zones is fixed.
    if (mta_on && mta_zones == 0)
        PUT(gate_low), PUT(gate_high);
    PUT(attenuation), PUT(pressure), PUT(pressure_sl), PUT(rel_humidity), PUT(rng_scale), PUT(delta_rg);
    PUT(temperature), PUT(group_velocity), PUT(wavelength), PUT(sampling_time);
    tree.put("pulse_repetition_rate", time_base.pulse_repetition_rate);
    PUT(ampl_unit), PUT(refl_unit), PUT(systime_unit), PUT(systime_hr_unit), PUT(systime_hr_bits);
#undef PUT
    if (!intervals.empty()) {
        ptree& modulation = tree.add_child("pulse_position_modulation", {});
        modulation.put("pulse_num_mod_ampl", pulse_num_mod_ampl);
        modulation.put("pulse_code_phase_mode", pulse_code_phase_mode);
        modulation.put("pulse_phase_step", pulse_phase_step);
        put_array(modulation, "intervals", intervals);
    }
    put_table(tree, "nrange", nrange_delta, nrange);
    put_table(tree, "refltab", refltab_delta, refltab);
    // add_child keeps members of the same name side by side, in the order of the models; put_child
    // would leave only the last.
    for (const auto& model : models)
        tree.add_child("scanmech", description_of(*model));
    if (dyntrig_on)
        put_dyntrig(tree.add_child("dyntrig", {}), *this);
    // Writes a key and its value without enclosing braces, so the caller has to supply the object
    // around them.
    print_json(out << "\"pointcloud\":", tree, false);
}

} // namespace beamio
