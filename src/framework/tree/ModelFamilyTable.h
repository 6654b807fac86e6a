#pragma once
// The product's card models grouped by family, read by the model checks and by model-based
// command maps. Built once by the product and then only read.
#include <map>
#include <set>
#include <string>

namespace framework {

struct ModelFamilyTable {
    std::map<std::string, std::set<std::string>> families; // family -> its card models
    std::map<std::string, std::string> modelFamily;        // card model -> family

    bool isModel(const std::string& model) const { return modelFamily.count(model) != 0; }
    bool isFamily(const std::string& family) const { return families.count(family) != 0; }
    bool isModelOfFamily(const std::string& model, const std::string& family) const {
        auto it = families.find(family);
        return it != families.end() && it->second.count(model) != 0;
    }
};

} // namespace framework
