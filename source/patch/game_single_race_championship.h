#pragma once
// The championship data of a single race (read from "championship_data").
// None is read yet: it holds no championship.

namespace vorn {
class VoGameResource;
}

namespace game {

class SingleRaceChampionshipData {
public:
    explicit SingleRaceChampionshipData(vorn::VoGameResource& gameResource) : m_gameResource(gameResource) {}
    SingleRaceChampionshipData(const SingleRaceChampionshipData&) = delete;
    SingleRaceChampionshipData& operator=(const SingleRaceChampionshipData&) = delete;

    unsigned int getChampionshipCount() const { return 0; }

private:
    [[maybe_unused]] vorn::VoGameResource& m_gameResource;
};

}  // namespace game
