#pragma once
// The library's own element and attribute vocabulary. Its attributes take
// ids 1 to 257 in table order before any other element gets one, whatever
// order the static initialisers of the files run in: the first element
// constructed gives out the library's ids first. A library element's
// attributes and flags are the table's, wherever its record is defined.
//
// Classes whose objects are not built yet hold only their element records
// and attribute ids here; each takes them over into its own header when it
// is built.

#include "ZNDX/Core/PElement.h"
#include "ZNDX/Core/PXMLParser.h"

namespace ZNDX {
namespace PSchema {

struct Row {
    const PElement* record;
    const PAttribute* attributes;
    int attributeCount;
    unsigned flags;
};

// The rows in registration order.
const Row* getRows();
int getRowCount();
// The row of a library record; null for any other element.
const Row* findRow(const PElement& element);
// Gives the library's attributes their ids; once, before any other id.
void assignLibraryIds();
// Puts the registered library records at the end of the registry list,
// newest first, as if they had registered before every other element.
void orderLibraryElements();

}  // namespace PSchema

class PRenderInterface;

class PModifierNetwork {
public:
    static PElement s_element;
    static unsigned s_modifierCountAttributeIndex;
    static PElement s_modifierNetworkEntryElement;
    static unsigned s_nameAttributeIndex;
    static PElement s_modifierNetworkConnectionElement;
    static unsigned s_modifierAttributeIndex;
    static unsigned s_streamAttributeIndex;
};

class PDynamicStream {
public:
    static PElement s_element;
};

class PModifierNetworkInstance {
public:
    static PElement s_element;
    static unsigned s_dynamicStreamCountAttributeIndex;
    static unsigned s_modifierInputCountAttributeIndex;
    static unsigned s_parameterCountAttributeIndex;
    static unsigned s_modifierCountAttributeIndex;
    static unsigned s_packetModifierCountAttributeIndex;
    static unsigned s_networkAttributeIndex;
    static PElement s_modifierNetworkInstanceDynamicStreamElement;
    static unsigned s_idAttributeIndex;
    static PElement s_modifierNetworkInstanceModifierInputElement;
    static unsigned s_sourceAttributeIndex;
    static unsigned s_streamAttributeIndex;
    static PElement s_modifierNetworkInstanceCompileElement;
    static unsigned s_uniqueInputCountAttributeIndex;
    static unsigned s_packetCountAttributeIndex;
    static unsigned s_maxElementCountAttributeIndex;
    static unsigned s_memorySizeForProcessAttributeIndex;
    static unsigned s_maxPacketOutputSizeAttributeIndex;
    static unsigned s_maxTemporaryBufferSizeAttributeIndex;
    static unsigned s_stateBlockBufferSizeAttributeIndex;
    static unsigned s_totalInputPacketSizeAttributeIndex;
    static unsigned s_packetSizeCountAttributeIndex;
    static unsigned s_packetModifierInputCountAttributeIndex;
    static unsigned s_infoPacketSizeAttributeIndex;
    static PElement s_modifierNetworkInstanceUniqueInputElement;
    static unsigned s_uniqueInputSourceAttributeIndex;
    static unsigned s_uniqueInputStreamAttributeIndex;
    static unsigned s_uniqueInputElementSizeAttributeIndex;
    static PElement s_modifierNetworkInstanceUniqueModifierInputElement;
    static PElement s_modifierNetworkInstanceDynamicStreamTypeElement;
    static unsigned s_typeAttributeIndex;
    static PElement s_modifierNetworkInstancePacketSizeIDsElement;
    static PElement s_modifierNetworkInstancePacketSizeSourcesElement;
    static PElement s_packetModifierInputElementSizes;
    static PElement s_packetModifierInputRealignFlags;
    static PElement s_packetModifierStateBlockOffsetElement;
    static PElement s_modifierNetworkInstancePacketElement;
    static unsigned s_packetInputSourceAttributeIndex;
    static unsigned s_packetInputListAttributeIndex;
};

class PModifierNetworkMultiInstance {
public:
    static PElement s_element;
    static unsigned s_instanceCountAttributeIndex;
};

class PRenderStream {
public:
    static PElement s_element;
    static unsigned s_dataBlockAttributeIndex;
    static unsigned s_subStreamAttributeIndex;
};

class PRenderIndexSource {
public:
    static PElement s_element;
    // Where index sources bind while they load; null: they do not.
    static PRenderInterface* s_targetRenderInterface;
    static unsigned s_primitiveAttributeIndex;
    static unsigned s_minimumIndexAttributeIndex;
    static unsigned s_maximumIndexAttributeIndex;
    static unsigned s_formatAttributeIndex;
    static unsigned s_countAttributeIndex;
    static PElement s_dataElement;
};

class PRenderIndexSourceBuffered {
public:
    static PElement s_element;
};

class PRenderDataSource {
public:
    static PElement s_element;
    static unsigned s_streamCountAttributeIndex;
    static unsigned s_packetCountAttributeIndex;
    static unsigned s_packetListCountAttributeIndex;
    static unsigned s_primitiveAttributeIndex;
    static PElement s_renderDataSourcePacketsElement;
    static unsigned s_maxElementCountAttributeIndex;
    static PElement s_renderDataPacketSourceElement;
    static unsigned s_packetSourceAttributeIndex;
};

class PRenderStreamInstance {
public:
    static PElement s_element;
    static unsigned s_sourceCountAttributeIndex;
    static unsigned s_indicesAttributeIndex;
    static PElement s_renderInstanceSourceElement;
    static unsigned s_sourceAttributeIndex;
};

class PRenderStreamInput {
public:
    static PElement s_element;
    static unsigned s_sourceIDAttributeIndex;
    static unsigned s_streamIDAttributeIndex;
};

class PRenderStreamMultiInstance {
public:
    static PElement s_element;
    static unsigned s_instanceCountAttributeIndex;
};

class PRenderInterfaceBoundBuffered {
public:
    static PElement s_element;
    static unsigned s_singleBufferedAttributeIndex;
};

class PCameraNode;
class PRenderInstance;
class PRenderInterface;
class PShaderInstance;

// The compiled form of a shader group that a render interface selects to
// draw it; the back end derives from it. Per pass: begin, the shader
// instance's parameters, each render instance's parameters and streams, end.
class PShader {
public:
    static PElement s_element;
    static unsigned s_streamCountAttributeIndex;
    static unsigned s_parameterCountAttributeIndex;

    virtual ~PShader() = default;
    virtual void pass(PRenderInterface&, unsigned /*passIndex*/) {}
    virtual void endPass(PRenderInterface&) {}
    virtual void setInstanceParameters(PRenderInterface&, PShaderInstance&, PCameraNode*, unsigned /*passIndex*/) {}
    virtual void setParameters(PRenderInterface&, PRenderInstance&, PCameraNode*, unsigned /*passIndex*/) {}
    virtual void setStreams(PRenderInterface&, PRenderInstance&) {}
    virtual void releaseStreams(PRenderInterface&, PRenderInstance&) {}
};

class PShaderGroupPass {
public:
    static PElement s_element;
    static unsigned s_vertexProgramAttributeIndex;
    static unsigned s_fragmentProgramAttributeIndex;
    static unsigned s_hullProgramAttributeIndex;
    static unsigned s_domainProgramAttributeIndex;
    static unsigned s_blendEnableAttributeIndex;
    static unsigned s_blendSourceAttributeIndex;
    static unsigned s_blendDestAttributeIndex;
    static unsigned s_blendOpAttributeIndex;
    static unsigned s_separateAlphaBlendEnableAttributeIndex;
    static unsigned s_blendSourceAlphaAttributeIndex;
    static unsigned s_blendDestAlphaAttributeIndex;
    static unsigned s_blendOpAlphaAttributeIndex;
    static unsigned s_alphaTestEnableAttributeIndex;
    static unsigned s_alphaTestFuncAttributeIndex;
    static unsigned s_alphaTestRefAttributeIndex;
    static unsigned s_alphaToCoverageEnableAttributeIndex;
    static unsigned s_alphaToCoverageLevelAttributeIndex;
    static unsigned s_depthTestEnableAttributeIndex;
    static unsigned s_depthTestFuncAttributeIndex;
    static unsigned s_depthMaskEnableAttributeIndex;
    static unsigned s_cullFaceTypeAttributeIndex;
    static unsigned s_polyFillTypeAttributeIndex;
    static unsigned s_polyOffsetEnableAttributeIndex;
    static unsigned s_polyOffsetFactorAttributeIndex;
    static unsigned s_polyOffsetUnitsAttributeIndex;
    static unsigned s_colorMaskRedAttributeIndex;
    static unsigned s_colorMaskGreenAttributeIndex;
    static unsigned s_colorMaskBlueAttributeIndex;
    static unsigned s_colorMaskAlphaAttributeIndex;
    static unsigned s_stencilModeAttributeIndex;
    static unsigned s_2SidedStencilFrontFuncAttributeIndex;
    static unsigned s_2SidedStencilFrontRefAttributeIndex;
    static unsigned s_2SidedStencilFrontMaskAttributeIndex;
    static unsigned s_2SidedStencilFrontFailOpAttributeIndex;
    static unsigned s_2SidedStencilFrontZFailOpAttributeIndex;
    static unsigned s_2SidedStencilFrontZPassOpAttributeIndex;
    static unsigned s_2SidedStencilFrontStencilMaskAttributeIndex;
    static unsigned s_2SidedStencilBackFuncAttributeIndex;
    static unsigned s_2SidedStencilBackRefAttributeIndex;
    static unsigned s_2SidedStencilBackMaskAttributeIndex;
    static unsigned s_2SidedStencilBackFailOpAttributeIndex;
    static unsigned s_2SidedStencilBackZFailOpAttributeIndex;
    static unsigned s_2SidedStencilBackZPassOpAttributeIndex;
    static unsigned s_2SidedStencilBackStencilMaskAttributeIndex;
    static unsigned s_normalizeEnableAttributeIndex;
    static unsigned s_passConfigMaskLowAttributeIndex;
    static unsigned s_passConfigMaskHighAttributeIndex;
    static unsigned s_polySmoothEnableAttributeIndex;
    static unsigned s_coupleVertexAndPixelProgramAttributeIndex;
};

class PShaderParameterValue {
public:
    static PElement s_shaderParameterValueElement;
    static unsigned s_parameterIDAttributeIndex;
    static unsigned s_typeAttributeIndex;
    static unsigned s_formatAttributeIndex;
    static unsigned s_customAttributeIndex;
    static unsigned s_textureAttributeIndex;
    static unsigned s_lightAttributeIndex;
    static unsigned s_objectAttributeIndex;
};

class PShaderParameterDefinition {
public:
    static PElement s_shaderParameterElement;
    static unsigned s_nameAttributeIndex;
    static unsigned s_typeAttributeIndex;
    static unsigned s_formatAttributeIndex;
};

class PShaderProgramCode {
public:
    static PElement s_element;
    static unsigned s_codeSizeAttributeIndex;
    static unsigned s_codeTypeAttributeIndex;
    static unsigned s_profileTypeAttributeIndex;
    static unsigned s_profileAttributeIndex;
    static unsigned s_codeEntryAttributeIndex;
    static unsigned s_parameterCountAttributeIndex;
    static unsigned s_streamCountAttributeIndex;
    static PElement s_codeBlockElement;
    static PElement s_cgStreamElement;
    static unsigned s_cgStreamNameAttributeIndex;
    static unsigned s_cgStreamDataTypeAttributeIndex;
    static unsigned s_cgStreamRenderTypeAttributeIndex;
};

class PShaderProgram {
public:
    static PElement s_element;
    static unsigned s_codeCountAttributeIndex;
};

class PSkinNode {
public:
    static PElement s_element;
    static unsigned s_jointCountAttributeIndex;
    static unsigned s_skeletonAttributeIndex;
    static unsigned s_updateBoundsAttributeIndex;
    static PElement s_skinJointElement;
    static unsigned s_jointAttributeIndex;
};

class PTextureImageBlock {
public:
    static PElement s_element;
    static unsigned s_typenameAttributeIndex;
    static unsigned s_sizeAttributeIndex;
    static PElement s_dataBlockElement;
};

class PCoreDX11RenderInterface {
public:
    static PElement s_element;
};

class CSRenderInstance {
public:
    static PElement s_element;
};

class IndirectRenderInstance {
public:
    static PElement s_element;
};

class PCoreDX11Shader {
public:
    static PElement s_element;
    static unsigned s_passCountAttributeIndex;
    static PElement s_dxPassElement;
    static unsigned s_rtmaskAttributeIndex;
    static unsigned s_clearAttributeIndex;
};

class PCoreDX11State {
public:
    static PElement s_element;
    static unsigned s_blendEnabledAttributeIndex;
    static unsigned s_blendSourceAttributeIndex;
    static unsigned s_blendDestinationAttributeIndex;
    static unsigned s_blendOperationAttributeIndex;
    static unsigned s_alphaTestRefAttributeIndex;
    static unsigned s_separateAlphaBlendEnabledAttributeIndex;
    static unsigned s_blendSourceAlphaAttributeIndex;
    static unsigned s_blendDestinationAlphaAttributeIndex;
    static unsigned s_blendOperationAlphaAttributeIndex;
    static unsigned s_alphaToCoverageEnabledAttributeIndex;
    static unsigned s_depthTestEnabledAttributeIndex;
    static unsigned s_depthTestFuncAttributeIndex;
    static unsigned s_depthMaskEnabledAttributeIndex;
    static unsigned s_cullModeAttributeIndex;
    static unsigned s_stencilEnabledAttributeIndex;
    static unsigned s_stencilTwoSidedEnabledAttributeIndex;
    static unsigned s_stencilFuncAttributeIndex;
    static unsigned s_stencilFuncRefAttributeIndex;
    static unsigned s_stencilFuncMaskAttributeIndex;
    static unsigned s_stencilOpFailAttributeIndex;
    static unsigned s_stencilOpZFailAttributeIndex;
    static unsigned s_stencilOpZPassAttributeIndex;
    static unsigned s_stencilBackFuncAttributeIndex;
    static unsigned s_stencilBackFuncRefAttributeIndex;
    static unsigned s_stencilBackFuncMaskAttributeIndex;
    static unsigned s_stencilBackOpFailAttributeIndex;
    static unsigned s_stencilBackOpZFailAttributeIndex;
    static unsigned s_stencilBackOpZPassAttributeIndex;
    static unsigned s_stencilMaskAttributeIndex;
    static unsigned s_polygonOffsetEnabledAttributeIndex;
    static unsigned s_polygonOffsetFactorAttributeIndex;
    static unsigned s_polygonOffsetUnitsAttributeIndex;
    static unsigned s_colorMaskRAttributeIndex;
    static unsigned s_colorMaskGAttributeIndex;
    static unsigned s_colorMaskBAttributeIndex;
    static unsigned s_colorMaskAAttributeIndex;
    static unsigned s_fillModeAttributeIndex;
};

class PLODNode {
public:
    static PElement s_element;
};

class PLODRenderInstances {
public:
    static PElement s_element;
    static unsigned s_lodCountAttributeIndex;
    static PElement s_lodRenderInstanceListElement;
    static unsigned s_lodAttributeIndex;
};

class PLODVisibleRenderNode {
public:
    static PElement s_element;
};

class PLODRenderNode {
public:
    static PElement s_element;
};

class PLODSkinNode {
public:
    static PElement s_element;
};

class PMatrixPaletteNode {
public:
    static PElement s_element;
};

class PMatrixPaletteBundleNode {
public:
    static PElement s_element;
};

class PMatrixPaletteJointNode {
public:
    static PElement s_element;
    static unsigned s_matrixPaletteAttributeIndex;
};

class PMatrixPaletteJointRenderInstance {
public:
    static PElement s_element;
    static unsigned s_streamOffsetAttributeIndex;
    static unsigned s_elementCountFromOffsetAttributeIndex;
    static unsigned s_indexOffsetAttributeIndex;
    static unsigned s_indicesCountFromOffsetAttributeIndex;
    static unsigned s_jointIDAttributeIndex;
};

class PMatrixPaletteRenderInstance {
public:
    static PElement s_element;
    static unsigned s_jointCountAttributeIndex;
    static PElement s_skinJointElement;
    static unsigned s_jointAttributeIndex;
};

}  // namespace ZNDX

class PNLookAtData {
public:
    static ZNDX::PElement s_element;
    static unsigned s_rollAttributeIndex;
};

class PNStringObject {
public:
    static ZNDX::PElement s_element;
    static unsigned s_dataAttributeIndex;
    static unsigned s_sizeAttributeIndex;
    static ZNDX::PElement s_dataElement;
};

namespace ZNDX {

class PNTextureScalingObject {
public:
    static PElement s_element;
    static unsigned s_scaleAttributeIndex;
    static unsigned s_minAttributeIndex;
};

}  // namespace ZNDX

class PNTextureSettings {
public:
    static ZNDX::PElement s_element;
    static unsigned s_realwidthAttributeIndex;
    static unsigned s_realheightAttributeIndex;
};

namespace ZNDX {

class PNVector4Object {
public:
    static PElement s_element;
    static unsigned s_dataAttributeIndex;
};

class PVertexAttributeTable {
public:
    static PElement s_element;
};

}  // namespace ZNDX
