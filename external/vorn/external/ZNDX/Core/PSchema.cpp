#include "ZNDX/Core/PSchema.h"

#include "ZNDX/Core/PBinaryObject.h"
#include "ZNDX/Core/PBinaryParser.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PFileStream.h"
#include "ZNDX/Core/PInflateStream.h"
#include "ZNDX/Core/PLink.h"
#include "ZNDX/Core/PMemoryStream.h"
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PParser.h"
#include "ZNDX/Core/PRenderInstance.h"
#include "ZNDX/Core/PRenderInterface.h"
#include "ZNDX/Core/PSegmentSet.h"
#include "ZNDX/Core/PShader.h"
#include "ZNDX/Core/PStream.h"

// Records of the library's rows that no class source defines yet. Their
// attributes and flags come from the table below.

unsigned PNLookAtData::s_rollAttributeIndex = 0;
unsigned PNStringObject::s_dataAttributeIndex = 0;
unsigned PNStringObject::s_sizeAttributeIndex = 0;
unsigned PNTextureSettings::s_realwidthAttributeIndex = 0;
unsigned PNTextureSettings::s_realheightAttributeIndex = 0;

ZNDX::PElement PNLookAtData::s_element("PNLOOKAT", nullptr, &ZNDX::PObject::s_element, nullptr, 0, 0);
ZNDX::PElement PNStringObject::s_element("PNSTRING", nullptr, &ZNDX::PObject::s_element, nullptr, 0, 0);
ZNDX::PElement PNStringObject::s_dataElement("DATA", nullptr, nullptr, nullptr, 0, 0);
ZNDX::PElement PNTextureSettings::s_element("PNTEXTURESETTINGS", nullptr, &ZNDX::PObject::s_element, nullptr, 0, 0);

namespace ZNDX {

unsigned PDataBlock::s_streamCountAttributeIndex = 0;
unsigned PDataBlock::s_sizeAttributeIndex = 0;
unsigned PDataBlock::s_elementCountAttributeIndex = 0;
unsigned PDataBlock::s_dataTypeAttributeIndex = 0;
unsigned PDataBlock::s_renderTypeAttributeIndex = 0;
unsigned PDataBlock::s_strideAttributeIndex = 0;
unsigned PDataBlock::s_offsetAttributeIndex = 0;
unsigned PLayerUser::s_nameAttributeIndex = 0;
unsigned PModifierNetwork::s_modifierCountAttributeIndex = 0;
unsigned PModifierNetwork::s_nameAttributeIndex = 0;
unsigned PModifierNetwork::s_modifierAttributeIndex = 0;
unsigned PModifierNetwork::s_streamAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_dynamicStreamCountAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_modifierInputCountAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_parameterCountAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_modifierCountAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_packetModifierCountAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_networkAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_idAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_sourceAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_streamAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_uniqueInputCountAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_packetCountAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_maxElementCountAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_memorySizeForProcessAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_maxPacketOutputSizeAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_maxTemporaryBufferSizeAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_stateBlockBufferSizeAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_totalInputPacketSizeAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_packetSizeCountAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_packetModifierInputCountAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_infoPacketSizeAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_uniqueInputSourceAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_uniqueInputStreamAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_uniqueInputElementSizeAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_typeAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_packetInputSourceAttributeIndex = 0;
unsigned PModifierNetworkInstance::s_packetInputListAttributeIndex = 0;
unsigned PModifierNetworkMultiInstance::s_instanceCountAttributeIndex = 0;
unsigned PRenderStream::s_dataBlockAttributeIndex = 0;
unsigned PRenderStream::s_subStreamAttributeIndex = 0;
unsigned PRenderIndexSource::s_primitiveAttributeIndex = 0;
unsigned PRenderIndexSource::s_minimumIndexAttributeIndex = 0;
unsigned PRenderIndexSource::s_maximumIndexAttributeIndex = 0;
unsigned PRenderIndexSource::s_formatAttributeIndex = 0;
unsigned PRenderIndexSource::s_countAttributeIndex = 0;
unsigned PRenderDataSource::s_streamCountAttributeIndex = 0;
unsigned PRenderDataSource::s_packetCountAttributeIndex = 0;
unsigned PRenderDataSource::s_packetListCountAttributeIndex = 0;
unsigned PRenderDataSource::s_primitiveAttributeIndex = 0;
unsigned PRenderDataSource::s_maxElementCountAttributeIndex = 0;
unsigned PRenderDataSource::s_packetSourceAttributeIndex = 0;
unsigned PRenderInstance::s_streamCountAttributeIndex = 0;
unsigned PRenderInstance::s_shaderAttributeIndex = 0;
unsigned PRenderStreamInstance::s_sourceCountAttributeIndex = 0;
unsigned PRenderStreamInstance::s_indicesAttributeIndex = 0;
unsigned PRenderStreamInstance::s_sourceAttributeIndex = 0;
unsigned PRenderStreamInput::s_sourceIDAttributeIndex = 0;
unsigned PRenderStreamInput::s_streamIDAttributeIndex = 0;
unsigned PRenderStreamMultiInstance::s_instanceCountAttributeIndex = 0;
unsigned PRenderInterfaceBound::s_localDataAttributeIndex = 0;
unsigned PRenderInterfaceBound::s_isRenderTargetAttributeIndex = 0;
unsigned PRenderInterfaceBound::s_allocateSystemAttributeIndex = 0;
unsigned PRenderInterfaceBound::s_prioritizeReadAttributeIndex = 0;
unsigned PRenderInterfaceBound::s_automaticBindAttributeIndex = 0;
unsigned PRenderInterfaceBound::s_discardLocalAfterBindAttributeIndex = 0;
unsigned PRenderInterfaceBoundBuffered::s_singleBufferedAttributeIndex = 0;
unsigned PSegmentSet::s_segmentCountAttributeIndex = 0;
unsigned PShader::s_streamCountAttributeIndex = 0;
unsigned PShader::s_parameterCountAttributeIndex = 0;
unsigned PShaderGroup::s_parameterCountAttributeIndex = 0;
unsigned PShaderGroup::s_parameterSavedCountAttributeIndex = 0;
unsigned PShaderGroup::s_parameterStreamCountAttributeIndex = 0;
unsigned PShaderGroup::s_instancesRequireSortingAttributeIndex = 0;
unsigned PShaderGroup::s_defaultRenderSortPriorityAttributeIndex = 0;
unsigned PShaderGroup::s_passCountAttributeIndex = 0;
unsigned PShaderGroup::s_renderTypeNameAttributeIndex = 0;
unsigned PShaderGroup::s_nameAttributeIndex = 0;
unsigned PShaderGroupPass::s_vertexProgramAttributeIndex = 0;
unsigned PShaderGroupPass::s_fragmentProgramAttributeIndex = 0;
unsigned PShaderGroupPass::s_hullProgramAttributeIndex = 0;
unsigned PShaderGroupPass::s_domainProgramAttributeIndex = 0;
unsigned PShaderGroupPass::s_blendEnableAttributeIndex = 0;
unsigned PShaderGroupPass::s_blendSourceAttributeIndex = 0;
unsigned PShaderGroupPass::s_blendDestAttributeIndex = 0;
unsigned PShaderGroupPass::s_blendOpAttributeIndex = 0;
unsigned PShaderGroupPass::s_separateAlphaBlendEnableAttributeIndex = 0;
unsigned PShaderGroupPass::s_blendSourceAlphaAttributeIndex = 0;
unsigned PShaderGroupPass::s_blendDestAlphaAttributeIndex = 0;
unsigned PShaderGroupPass::s_blendOpAlphaAttributeIndex = 0;
unsigned PShaderGroupPass::s_alphaTestEnableAttributeIndex = 0;
unsigned PShaderGroupPass::s_alphaTestFuncAttributeIndex = 0;
unsigned PShaderGroupPass::s_alphaTestRefAttributeIndex = 0;
unsigned PShaderGroupPass::s_alphaToCoverageEnableAttributeIndex = 0;
unsigned PShaderGroupPass::s_alphaToCoverageLevelAttributeIndex = 0;
unsigned PShaderGroupPass::s_depthTestEnableAttributeIndex = 0;
unsigned PShaderGroupPass::s_depthTestFuncAttributeIndex = 0;
unsigned PShaderGroupPass::s_depthMaskEnableAttributeIndex = 0;
unsigned PShaderGroupPass::s_cullFaceTypeAttributeIndex = 0;
unsigned PShaderGroupPass::s_polyFillTypeAttributeIndex = 0;
unsigned PShaderGroupPass::s_polyOffsetEnableAttributeIndex = 0;
unsigned PShaderGroupPass::s_polyOffsetFactorAttributeIndex = 0;
unsigned PShaderGroupPass::s_polyOffsetUnitsAttributeIndex = 0;
unsigned PShaderGroupPass::s_colorMaskRedAttributeIndex = 0;
unsigned PShaderGroupPass::s_colorMaskGreenAttributeIndex = 0;
unsigned PShaderGroupPass::s_colorMaskBlueAttributeIndex = 0;
unsigned PShaderGroupPass::s_colorMaskAlphaAttributeIndex = 0;
unsigned PShaderGroupPass::s_stencilModeAttributeIndex = 0;
unsigned PShaderGroupPass::s_2SidedStencilFrontFuncAttributeIndex = 0;
unsigned PShaderGroupPass::s_2SidedStencilFrontRefAttributeIndex = 0;
unsigned PShaderGroupPass::s_2SidedStencilFrontMaskAttributeIndex = 0;
unsigned PShaderGroupPass::s_2SidedStencilFrontFailOpAttributeIndex = 0;
unsigned PShaderGroupPass::s_2SidedStencilFrontZFailOpAttributeIndex = 0;
unsigned PShaderGroupPass::s_2SidedStencilFrontZPassOpAttributeIndex = 0;
unsigned PShaderGroupPass::s_2SidedStencilFrontStencilMaskAttributeIndex = 0;
unsigned PShaderGroupPass::s_2SidedStencilBackFuncAttributeIndex = 0;
unsigned PShaderGroupPass::s_2SidedStencilBackRefAttributeIndex = 0;
unsigned PShaderGroupPass::s_2SidedStencilBackMaskAttributeIndex = 0;
unsigned PShaderGroupPass::s_2SidedStencilBackFailOpAttributeIndex = 0;
unsigned PShaderGroupPass::s_2SidedStencilBackZFailOpAttributeIndex = 0;
unsigned PShaderGroupPass::s_2SidedStencilBackZPassOpAttributeIndex = 0;
unsigned PShaderGroupPass::s_2SidedStencilBackStencilMaskAttributeIndex = 0;
unsigned PShaderGroupPass::s_normalizeEnableAttributeIndex = 0;
unsigned PShaderGroupPass::s_passConfigMaskLowAttributeIndex = 0;
unsigned PShaderGroupPass::s_passConfigMaskHighAttributeIndex = 0;
unsigned PShaderGroupPass::s_polySmoothEnableAttributeIndex = 0;
unsigned PShaderGroupPass::s_coupleVertexAndPixelProgramAttributeIndex = 0;
unsigned PShaderInstance::s_shaderGroupAttributeIndex = 0;
unsigned PShaderInstance::s_parameterCountAttributeIndex = 0;
unsigned PShaderInstance::s_parameterSavedCountAttributeIndex = 0;
unsigned PShaderInstance::s_renderSortPriorityAttributeIndex = 0;
unsigned PShaderParameterValue::s_parameterIDAttributeIndex = 0;
unsigned PShaderParameterValue::s_typeAttributeIndex = 0;
unsigned PShaderParameterValue::s_formatAttributeIndex = 0;
unsigned PShaderParameterValue::s_customAttributeIndex = 0;
unsigned PShaderParameterValue::s_textureAttributeIndex = 0;
unsigned PShaderParameterValue::s_lightAttributeIndex = 0;
unsigned PShaderParameterValue::s_objectAttributeIndex = 0;
unsigned PShaderParameterDefinition::s_nameAttributeIndex = 0;
unsigned PShaderParameterDefinition::s_typeAttributeIndex = 0;
unsigned PShaderParameterDefinition::s_formatAttributeIndex = 0;
unsigned PShaderProgramCode::s_codeSizeAttributeIndex = 0;
unsigned PShaderProgramCode::s_codeTypeAttributeIndex = 0;
unsigned PShaderProgramCode::s_profileTypeAttributeIndex = 0;
unsigned PShaderProgramCode::s_profileAttributeIndex = 0;
unsigned PShaderProgramCode::s_codeEntryAttributeIndex = 0;
unsigned PShaderProgramCode::s_parameterCountAttributeIndex = 0;
unsigned PShaderProgramCode::s_streamCountAttributeIndex = 0;
unsigned PShaderProgramCode::s_cgStreamNameAttributeIndex = 0;
unsigned PShaderProgramCode::s_cgStreamDataTypeAttributeIndex = 0;
unsigned PShaderProgramCode::s_cgStreamRenderTypeAttributeIndex = 0;
unsigned PShaderProgram::s_codeCountAttributeIndex = 0;
unsigned PSkinNode::s_jointCountAttributeIndex = 0;
unsigned PSkinNode::s_skeletonAttributeIndex = 0;
unsigned PSkinNode::s_updateBoundsAttributeIndex = 0;
unsigned PSkinNode::s_jointAttributeIndex = 0;
unsigned PTexture::s_widthAttributeIndex = 0;
unsigned PTexture::s_heightAttributeIndex = 0;
unsigned PTexture::s_depthAttributeIndex = 0;
unsigned PTexture::s_texelFormatAttributeIndex = 0;
unsigned PTexture::s_transientAttributeIndex = 0;
unsigned PTexture::s_wrapSAttributeIndex = 0;
unsigned PTexture::s_wrapTAttributeIndex = 0;
unsigned PTexture::s_wrapRAttributeIndex = 0;
unsigned PTexture::s_minFilterAttributeIndex = 0;
unsigned PTexture::s_magFilterAttributeIndex = 0;
unsigned PTexture::s_automipmapAttributeIndex = 0;
unsigned PTexture::s_numberMipMapLevelsAttributeIndex = 0;
unsigned PTexture::s_msaaTypeAttributeIndex = 0;
unsigned PTexture::s_gammaRemapRAttributeIndex = 0;
unsigned PTexture::s_gammaRemapGAttributeIndex = 0;
unsigned PTexture::s_gammaRemapBAttributeIndex = 0;
unsigned PTexture::s_gammaRemapAAttributeIndex = 0;
unsigned PTexture::s_enableCompareAttributeIndex = 0;
unsigned PTexture::s_maxAnisotropyAttributeIndex = 0;
unsigned PTexture::s_lodBiasAttributeIndex = 0;
unsigned PTexture::s_enableVertexTextureAttributeIndex = 0;
unsigned PTexture::s_borderColorAttributeIndex = 0;
unsigned PTexture::s_imageBlockCountAttributeIndex = 0;
unsigned PTexture::s_mipZeroAbsentAttributeIndex = 0;
unsigned PTextureImageBlock::s_typenameAttributeIndex = 0;
unsigned PTextureImageBlock::s_sizeAttributeIndex = 0;
unsigned PXMLParser::s_versionAttributeIndex = 0;
unsigned PCoreDX11Shader::s_passCountAttributeIndex = 0;
unsigned PCoreDX11Shader::s_rtmaskAttributeIndex = 0;
unsigned PCoreDX11Shader::s_clearAttributeIndex = 0;
unsigned PCoreDX11State::s_blendEnabledAttributeIndex = 0;
unsigned PCoreDX11State::s_blendSourceAttributeIndex = 0;
unsigned PCoreDX11State::s_blendDestinationAttributeIndex = 0;
unsigned PCoreDX11State::s_blendOperationAttributeIndex = 0;
unsigned PCoreDX11State::s_alphaTestRefAttributeIndex = 0;
unsigned PCoreDX11State::s_separateAlphaBlendEnabledAttributeIndex = 0;
unsigned PCoreDX11State::s_blendSourceAlphaAttributeIndex = 0;
unsigned PCoreDX11State::s_blendDestinationAlphaAttributeIndex = 0;
unsigned PCoreDX11State::s_blendOperationAlphaAttributeIndex = 0;
unsigned PCoreDX11State::s_alphaToCoverageEnabledAttributeIndex = 0;
unsigned PCoreDX11State::s_depthTestEnabledAttributeIndex = 0;
unsigned PCoreDX11State::s_depthTestFuncAttributeIndex = 0;
unsigned PCoreDX11State::s_depthMaskEnabledAttributeIndex = 0;
unsigned PCoreDX11State::s_cullModeAttributeIndex = 0;
unsigned PCoreDX11State::s_stencilEnabledAttributeIndex = 0;
unsigned PCoreDX11State::s_stencilTwoSidedEnabledAttributeIndex = 0;
unsigned PCoreDX11State::s_stencilFuncAttributeIndex = 0;
unsigned PCoreDX11State::s_stencilFuncRefAttributeIndex = 0;
unsigned PCoreDX11State::s_stencilFuncMaskAttributeIndex = 0;
unsigned PCoreDX11State::s_stencilOpFailAttributeIndex = 0;
unsigned PCoreDX11State::s_stencilOpZFailAttributeIndex = 0;
unsigned PCoreDX11State::s_stencilOpZPassAttributeIndex = 0;
unsigned PCoreDX11State::s_stencilBackFuncAttributeIndex = 0;
unsigned PCoreDX11State::s_stencilBackFuncRefAttributeIndex = 0;
unsigned PCoreDX11State::s_stencilBackFuncMaskAttributeIndex = 0;
unsigned PCoreDX11State::s_stencilBackOpFailAttributeIndex = 0;
unsigned PCoreDX11State::s_stencilBackOpZFailAttributeIndex = 0;
unsigned PCoreDX11State::s_stencilBackOpZPassAttributeIndex = 0;
unsigned PCoreDX11State::s_stencilMaskAttributeIndex = 0;
unsigned PCoreDX11State::s_polygonOffsetEnabledAttributeIndex = 0;
unsigned PCoreDX11State::s_polygonOffsetFactorAttributeIndex = 0;
unsigned PCoreDX11State::s_polygonOffsetUnitsAttributeIndex = 0;
unsigned PCoreDX11State::s_colorMaskRAttributeIndex = 0;
unsigned PCoreDX11State::s_colorMaskGAttributeIndex = 0;
unsigned PCoreDX11State::s_colorMaskBAttributeIndex = 0;
unsigned PCoreDX11State::s_colorMaskAAttributeIndex = 0;
unsigned PCoreDX11State::s_fillModeAttributeIndex = 0;
unsigned PLODRenderInstances::s_lodCountAttributeIndex = 0;
unsigned PLODRenderInstances::s_lodAttributeIndex = 0;
unsigned PMatrixPaletteJointNode::s_matrixPaletteAttributeIndex = 0;
unsigned PMatrixPaletteJointRenderInstance::s_streamOffsetAttributeIndex = 0;
unsigned PMatrixPaletteJointRenderInstance::s_elementCountFromOffsetAttributeIndex = 0;
unsigned PMatrixPaletteJointRenderInstance::s_indexOffsetAttributeIndex = 0;
unsigned PMatrixPaletteJointRenderInstance::s_indicesCountFromOffsetAttributeIndex = 0;
unsigned PMatrixPaletteJointRenderInstance::s_jointIDAttributeIndex = 0;
unsigned PMatrixPaletteRenderInstance::s_jointCountAttributeIndex = 0;
unsigned PMatrixPaletteRenderInstance::s_jointAttributeIndex = 0;
unsigned PNTextureScalingObject::s_scaleAttributeIndex = 0;
unsigned PNTextureScalingObject::s_minAttributeIndex = 0;
unsigned PNVector4Object::s_dataAttributeIndex = 0;

PElement PDataBlock::s_streamElement("DATABLOCKSTREAM", nullptr, nullptr, nullptr, 0, 0);
PElement PDataBlock::s_dataElement("DATABLOCKDATA", nullptr, nullptr, nullptr, 0, 0);
PElement PLayerUser::s_layerElement("LAYER", nullptr, nullptr, nullptr, 0, 0);
PElement PModifierNetwork::s_element("MODIFIERNETWORK", nullptr, &PObject::s_element, nullptr, 0, 0);
PElement PModifierNetwork::s_modifierNetworkEntryElement("MODIFIERNETWORKENTRY", nullptr, nullptr, nullptr, 0, 0);
PElement PModifierNetwork::s_modifierNetworkConnectionElement("MODIFIERNETWORKCONNECTION", nullptr, nullptr, nullptr, 0, 0);
PElement PDynamicStream::s_element("DYNAMICSTREAM", nullptr, &PRenderStream::s_element, nullptr, 0, 0);
PElement PModifierNetworkInstance::s_element("MODIFIERNETWORKINSTANCE", nullptr, &PRenderStreamInstance::s_element, nullptr, 0, 0);
PElement PModifierNetworkInstance::s_modifierNetworkInstanceDynamicStreamElement("MODIFIERNETWORKINSTANCEDYNAMICSTREAM", nullptr, nullptr, nullptr, 0, 0);
PElement PModifierNetworkInstance::s_modifierNetworkInstanceModifierInputElement("MODIFIERNETWORKINSTANCEMODIFIERINPUT", nullptr, nullptr, nullptr, 0, 0);
PElement PModifierNetworkInstance::s_modifierNetworkInstanceCompileElement("MODIFIERNETWORKINSTANCECOMPILE", nullptr, nullptr, nullptr, 0, 0);
PElement PModifierNetworkInstance::s_modifierNetworkInstanceUniqueInputElement("MODIFIERNETWORKINSTANCEUNIQUEINPUT", nullptr, nullptr, nullptr, 0, 0);
PElement PModifierNetworkInstance::s_modifierNetworkInstanceUniqueModifierInputElement("MODIFIERNETWORKINSTANCEUNIQUEMODIFIERINPUT", nullptr, nullptr, nullptr, 0, 0);
PElement PModifierNetworkInstance::s_modifierNetworkInstanceDynamicStreamTypeElement("MODIFIERNETWORKINSTANCEDYNAMICSTREAMTYPE", nullptr, nullptr, nullptr, 0, 0);
PElement PModifierNetworkInstance::s_modifierNetworkInstancePacketSizeIDsElement("MODIFIERNETWORKINSTANCEPACKETSIZEIDS", nullptr, nullptr, nullptr, 0, 0);
PElement PModifierNetworkInstance::s_modifierNetworkInstancePacketSizeSourcesElement("MODIFIERNETWORKINSTANCEPACKETSIZESOURCES", nullptr, nullptr, nullptr, 0, 0);
PElement PModifierNetworkInstance::s_packetModifierInputElementSizes("MODIFIERNETWORKINSTANCEINPUTELEMENTSIZES", nullptr, nullptr, nullptr, 0, 0);
PElement PModifierNetworkInstance::s_packetModifierInputRealignFlags("MODIFIERNETWORKINSTANCEINPUTREALIGNFLAGS", nullptr, nullptr, nullptr, 0, 0);
PElement PModifierNetworkInstance::s_packetModifierStateBlockOffsetElement("MODIFIERNETWORKINSTANCESTATEBLOCKOFFSET", nullptr, nullptr, nullptr, 0, 0);
PElement PModifierNetworkInstance::s_modifierNetworkInstancePacketElement("MODIFIERNETWORKINSTANCEPACKET", nullptr, nullptr, nullptr, 0, 0);
PElement PModifierNetworkMultiInstance::s_element("MODIFIERNETWORKMULTIINSTANCE", nullptr, &PModifierNetworkInstance::s_element, nullptr, 0, 0);
PElement PRenderStream::s_element("RENDERSTREAM", nullptr, &PObject::s_element, nullptr, 0, 0);
PElement PRenderIndexSource::s_element("RENDERINDEXSOURCE", nullptr, &PRenderInterfaceBound::s_element, nullptr, 0, 0);
PElement PRenderIndexSource::s_dataElement("INDEXSOURCEDATA", nullptr, nullptr, nullptr, 0, 0);
PElement PRenderIndexSourceBuffered::s_element("RENDERINDEXSOURCEBUFFERED", nullptr, &PRenderIndexSource::s_element, nullptr, 0, 0);
PElement PRenderDataSource::s_element("RENDERDATASOURCE", nullptr, &PObject::s_element, nullptr, 0, 0);
PElement PRenderDataSource::s_renderDataSourcePacketsElement("RENDERDATASOURCEPACKETS", nullptr, nullptr, nullptr, 0, 0);
PElement PRenderDataSource::s_renderDataPacketSourceElement("RENDERDATAPACKETSOURCE", nullptr, nullptr, nullptr, 0, 0);
PElement PRenderInstance::s_element("RENDERINSTANCE", nullptr, &PObject::s_element, nullptr, 0, 0);
PElement PRenderStreamInstance::s_element("RENDERSTREAMINSTANCE", nullptr, &PRenderInstance::s_element, nullptr, 0, 0);
PElement PRenderStreamInstance::s_renderInstanceSourceElement("RENDERINSTANCESOURCE", nullptr, nullptr, nullptr, 0, 0);
PElement PRenderStreamInput::s_element("RENDERINSTANCESTREAM", nullptr, nullptr, nullptr, 0, 0);
PElement PRenderStreamMultiInstance::s_element("RENDERSTREAMMULTIINSTANCE", nullptr, &PRenderStreamInstance::s_element, nullptr, 0, 0);
PElement PRenderInterface::s_element(&PBase::s_element);
PElement PRenderInterfaceBoundBuffered::s_element("RENDERINTERFACEBOUNDBUFFERED", nullptr, nullptr, nullptr, 0, 0);
PElement PShader::s_element("SHADER", nullptr, &PObject::s_element, nullptr, 0, 0);
PElement PShaderGroup::s_shaderStreamElement("SHADERSTREAMDEFINITION", nullptr, nullptr, nullptr, 0, 0);
PElement PShaderGroupPass::s_element("SHADERGROUPPASS", nullptr, nullptr, nullptr, 0, 0);
PElement PShaderParameterValue::s_shaderParameterValueElement("SHADERINPUT", nullptr, nullptr, nullptr, 0, 0);
PElement PShaderParameterDefinition::s_shaderParameterElement("SHADERINPUTDEFINITION", nullptr, nullptr, nullptr, 0, 0);
PElement PShaderProgramCode::s_element("SHADERPROGRAMCODE", nullptr, nullptr, nullptr, 0, 0);
PElement PShaderProgramCode::s_codeBlockElement("SHADERPROGRAMCODEBLOCK", nullptr, nullptr, nullptr, 0, 0);
PElement PShaderProgramCode::s_cgStreamElement("CGSTREAM", nullptr, nullptr, nullptr, 0, 0);
PElement PShaderProgram::s_element("SHADERPROGRAM", nullptr, &PObject::s_element, nullptr, 0, 0);
PElement PSkinNode::s_element("SKINNODE", nullptr, &PRenderNode::s_element, nullptr, 0, 0);
PElement PSkinNode::s_skinJointElement("SKINJOINT", nullptr, nullptr, nullptr, 0, 0);
PElement PTexture::s_imageElement("TEXTUREIMAGE", nullptr, nullptr, nullptr, 0, 0);
PElement PTexture::s_mipmapElement("TEXTUREMIPMAP", nullptr, nullptr, nullptr, 0, 0);
PElement PTextureImageBlock::s_element("TEXTUREIMAGEBLOCK", nullptr, nullptr, nullptr, 0, 0);
PElement PTextureImageBlock::s_dataBlockElement("TEXTUREIMAGEBLOCKDATA", nullptr, nullptr, nullptr, 0, 0);
PElement PXMLParser::s_element(&PParser::s_element);
PElement PXMLParser::s_xmlElement("?xml", nullptr, nullptr, nullptr, 0, 0);
PElement PXMLParser::s_fileElement("ZNDXFILE", nullptr, nullptr, nullptr, 0, 0);
PElement PCoreDX11RenderInterface::s_element(&PRenderInterface::s_element);
PElement CSRenderInstance::s_element("ComputeShaderRenderInstance", nullptr, &PRenderInstance::s_element, nullptr, 0, 0);
PElement IndirectRenderInstance::s_element("IndirectRenderInstance", nullptr, &PRenderInstance::s_element, nullptr, 0, 0);
PElement PCoreDX11Shader::s_element("DX11SHADER", nullptr, &PShader::s_element, nullptr, 0, 0);
PElement PCoreDX11Shader::s_dxPassElement("DX11PASS", nullptr, nullptr, nullptr, 0, 0);
PElement PCoreDX11State::s_element("DX11STATE", nullptr, nullptr, nullptr, 0, 0);
PElement PLODNode::s_element("LODNODE", nullptr, &PNode::s_element, nullptr, 0, 0);
PElement PLODRenderInstances::s_element("LODRENDERINSTANCES", nullptr, nullptr, nullptr, 0, 0);
PElement PLODRenderInstances::s_lodRenderInstanceListElement("LODRENDERINSTANCELIST", nullptr, nullptr, nullptr, 0, 0);
PElement PLODVisibleRenderNode::s_element("LODVISIBLERENDERNODE", nullptr, &PVisibleRenderNode::s_element, nullptr, 0, 0);
PElement PLODRenderNode::s_element("LODRENDERNODE", nullptr, &PRenderNode::s_element, nullptr, 0, 0);
PElement PLODSkinNode::s_element("LODSKINNODE", nullptr, &PSkinNode::s_element, nullptr, 0, 0);
PElement PMatrixPaletteNode::s_element("MATRIXPALETTENODE", nullptr, &PVisibleRenderNode::s_element, nullptr, 0, 0);
PElement PMatrixPaletteBundleNode::s_element("MATRIXPALETTEBUNDLENODE", nullptr, &PNode::s_element, nullptr, 0, 0);
PElement PMatrixPaletteJointNode::s_element("MATRIXPALETTEJOINTNODE", nullptr, &PJointNode::s_element, nullptr, 0, 0);
PElement PMatrixPaletteJointRenderInstance::s_element("MATRIXPALETTEJOINTRENDERINSTANCE", nullptr, &PRenderStreamInstance::s_element, nullptr, 0, 0);
PElement PMatrixPaletteRenderInstance::s_element("MATRIXPALETTERENDERINSTANCE", nullptr, &PRenderStreamInstance::s_element, nullptr, 0, 0);
PElement PMatrixPaletteRenderInstance::s_skinJointElement("MATRIXPALETTESKINJOINT", nullptr, nullptr, nullptr, 0, 0);
PElement PNTextureScalingObject::s_element("PNTEXTURESCALING", nullptr, &PObject::s_element, nullptr, 0, 0);
PElement PNVector4Object::s_element("PNVECTOR4", nullptr, &PObject::s_element, nullptr, 0, 0);
PElement PVertexAttributeTable::s_element(&PBase::s_element);

namespace {

constexpr PAttribute kPBinaryObjectElementAttributes[] = {
    {"binaryDataSize", &PBinaryObject::s_binaryDataSizeAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPCameraNodeElementAttributes[] = {
    {"isPerspective", &PCameraNode::s_isPerspectiveAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"nearPlane", &PCameraNode::s_nearPlaneAttributeIndex, PAttribute::PATTRIBUTE_FLOAT},
    {"farPlane", &PCameraNode::s_farPlaneAttributeIndex, PAttribute::PATTRIBUTE_FLOAT},
    {"top", &PCameraNode::s_topAttributeIndex, PAttribute::PATTRIBUTE_FLOAT},
    {"bottom", &PCameraNode::s_bottomAttributeIndex, PAttribute::PATTRIBUTE_FLOAT},
    {"left", &PCameraNode::s_leftAttributeIndex, PAttribute::PATTRIBUTE_FLOAT},
    {"right", &PCameraNode::s_rightAttributeIndex, PAttribute::PATTRIBUTE_FLOAT},
    {"aspect", &PCameraNode::s_aspectAttributeIndex, PAttribute::PATTRIBUTE_FLOAT},
    {"FOV", &PCameraNode::s_FOVAttributeIndex, PAttribute::PATTRIBUTE_FLOAT},
};
constexpr PAttribute kPDataBlockElementAttributes[] = {
    {"streamCount", &PDataBlock::s_streamCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"size", &PDataBlock::s_sizeAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"elementCount", &PDataBlock::s_elementCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPDataBlockStreamElementAttributes[] = {
    {"dataType", &PDataBlock::s_dataTypeAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"renderType", &PDataBlock::s_renderTypeAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"stride", &PDataBlock::s_strideAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"offset", &PDataBlock::s_offsetAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPDatabaseLibraryElementAttributes[] = {
    {"type", &PDatabase::s_libraryTypeAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPSkeletonElementAttributes[] = {
    {"matrixCount", &PSkeleton::s_matrixCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPLayerUserLayerElementAttributes[] = {
    {"name", &PLayerUser::s_nameAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPModifierNetworkElementAttributes[] = {
    {"modifierCount", &PModifierNetwork::s_modifierCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPModifierNetworkModifierNetworkEntryElementAttributes[] = {
    {"name", &PModifierNetwork::s_nameAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPModifierNetworkModifierNetworkConnectionElementAttributes[] = {
    {"modifier", &PModifierNetwork::s_modifierAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"stream", &PModifierNetwork::s_streamAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPModifierNetworkInstanceElementAttributes[] = {
    {"dynamicStreamCount", &PModifierNetworkInstance::s_dynamicStreamCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"modifierInputCount", &PModifierNetworkInstance::s_modifierInputCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"parameterCount", &PModifierNetworkInstance::s_parameterCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"modifierCount", &PModifierNetworkInstance::s_modifierCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"packetModifierCount", &PModifierNetworkInstance::s_packetModifierCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"network", &PModifierNetworkInstance::s_networkAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPModifierNetworkInstanceModifierNetworkInstanceDynamicStreamElementAttributes[] = {
    {"id", &PModifierNetworkInstance::s_idAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPModifierNetworkInstanceModifierNetworkInstanceModifierInputElementAttributes[] = {
    {"source", &PModifierNetworkInstance::s_sourceAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"stream", &PModifierNetworkInstance::s_streamAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPModifierNetworkInstanceModifierNetworkInstanceCompileElementAttributes[] = {
    {"uniqueInputCount", &PModifierNetworkInstance::s_uniqueInputCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"packetCount", &PModifierNetworkInstance::s_packetCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"maxElementCount", &PModifierNetworkInstance::s_maxElementCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"memorySizeForProcess", &PModifierNetworkInstance::s_memorySizeForProcessAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"maxPacketOutputSize", &PModifierNetworkInstance::s_maxPacketOutputSizeAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"maxTemporaryBufferSize", &PModifierNetworkInstance::s_maxTemporaryBufferSizeAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"stateBlockBufferSize", &PModifierNetworkInstance::s_stateBlockBufferSizeAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"totalInputPacketSize", &PModifierNetworkInstance::s_totalInputPacketSizeAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"packetSizeCount", &PModifierNetworkInstance::s_packetSizeCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"packetModifierInputCount", &PModifierNetworkInstance::s_packetModifierInputCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"infoPacketSize", &PModifierNetworkInstance::s_infoPacketSizeAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPModifierNetworkInstanceModifierNetworkInstanceUniqueInputElementAttributes[] = {
    {"uniqueInputSource", &PModifierNetworkInstance::s_uniqueInputSourceAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"uniqueInputStream", &PModifierNetworkInstance::s_uniqueInputStreamAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"uniqueInputElementSize", &PModifierNetworkInstance::s_uniqueInputElementSizeAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPModifierNetworkInstanceModifierNetworkInstanceDynamicStreamTypeElementAttributes[] = {
    {"type", &PModifierNetworkInstance::s_typeAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPModifierNetworkInstanceModifierNetworkInstancePacketElementAttributes[] = {
    {"packetInputSource", &PModifierNetworkInstance::s_packetInputSourceAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"packetInputList", &PModifierNetworkInstance::s_packetInputListAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPModifierNetworkMultiInstanceElementAttributes[] = {
    {"instanceCount", &PModifierNetworkMultiInstance::s_instanceCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPNodeElementAttributes[] = {
    {"stopTraversal", &PNode::s_stopTraversalAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"nickname", &PNode::s_nicknameAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPObjectElementAttributes[] = {
    {"id", &PObject::s_objectIDAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPObjectUserDataElementAttributes[] = {
    {"object", &PObject::s_userDataObjectAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPRenderStreamElementAttributes[] = {
    {"dataBlock", &PRenderStream::s_dataBlockAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"subStream", &PRenderStream::s_subStreamAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPRenderIndexSourceElementAttributes[] = {
    {"primitive", &PRenderIndexSource::s_primitiveAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"minimumIndex", &PRenderIndexSource::s_minimumIndexAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"maximumIndex", &PRenderIndexSource::s_maximumIndexAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"format", &PRenderIndexSource::s_formatAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"count", &PRenderIndexSource::s_countAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPRenderDataSourceElementAttributes[] = {
    {"streamCount", &PRenderDataSource::s_streamCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"packetCount", &PRenderDataSource::s_packetCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"packetListCount", &PRenderDataSource::s_packetListCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"primitive", &PRenderDataSource::s_primitiveAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPRenderDataSourceRenderDataSourcePacketsElementAttributes[] = {
    {"maxElementCount", &PRenderDataSource::s_maxElementCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPRenderDataSourceRenderDataPacketSourceElementAttributes[] = {
    {"packetSource", &PRenderDataSource::s_packetSourceAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPRenderInstanceElementAttributes[] = {
    {"streamCount", &PRenderInstance::s_streamCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"shader", &PRenderInstance::s_shaderAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPRenderStreamInstanceElementAttributes[] = {
    {"sourceCount", &PRenderStreamInstance::s_sourceCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"indices", &PRenderStreamInstance::s_indicesAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPRenderStreamInstanceRenderInstanceSourceElementAttributes[] = {
    {"source", &PRenderStreamInstance::s_sourceAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPRenderStreamInputElementAttributes[] = {
    {"sourceID", &PRenderStreamInput::s_sourceIDAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"streamID", &PRenderStreamInput::s_streamIDAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPRenderStreamMultiInstanceElementAttributes[] = {
    {"instanceCount", &PRenderStreamMultiInstance::s_instanceCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPRenderInterfaceBoundElementAttributes[] = {
    {"localData", &PRenderInterfaceBound::s_localDataAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"isRenderTarget", &PRenderInterfaceBound::s_isRenderTargetAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"allocateSystem", &PRenderInterfaceBound::s_allocateSystemAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"prioritizeRead", &PRenderInterfaceBound::s_prioritizeReadAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"automaticBind", &PRenderInterfaceBound::s_automaticBindAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"discardLocalAfterBind", &PRenderInterfaceBound::s_discardLocalAfterBindAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPRenderInterfaceBoundBufferedElementAttributes[] = {
    {"singleBuffered", &PRenderInterfaceBoundBuffered::s_singleBufferedAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPSegmentSetElementAttributes[] = {
    {"segmentCount", &PSegmentSet::s_segmentCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPShaderElementAttributes[] = {
    {"streamCount", &PShader::s_streamCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"parameterCount", &PShader::s_parameterCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPShaderGroupElementAttributes[] = {
    {"parameterCount", &PShaderGroup::s_parameterCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"parameterSavedCount", &PShaderGroup::s_parameterSavedCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"parameterStreamCount", &PShaderGroup::s_parameterStreamCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"instancesRequireSorting", &PShaderGroup::s_instancesRequireSortingAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"defaultRenderSortPriority", &PShaderGroup::s_defaultRenderSortPriorityAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"passCount", &PShaderGroup::s_passCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPShaderGroupShaderStreamElementAttributes[] = {
    {"renderTypeName", &PShaderGroup::s_renderTypeNameAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"name", &PShaderGroup::s_nameAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPShaderGroupPassElementAttributes[] = {
    {"vertexProgram", &PShaderGroupPass::s_vertexProgramAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"fragmentProgram", &PShaderGroupPass::s_fragmentProgramAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"hullProgram", &PShaderGroupPass::s_hullProgramAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"domainProgram", &PShaderGroupPass::s_domainProgramAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"blendEnable", &PShaderGroupPass::s_blendEnableAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"blendSource", &PShaderGroupPass::s_blendSourceAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"blendDest", &PShaderGroupPass::s_blendDestAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"blendOp", &PShaderGroupPass::s_blendOpAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"separateAlphaBlendEnable", &PShaderGroupPass::s_separateAlphaBlendEnableAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"blendSourceAlpha", &PShaderGroupPass::s_blendSourceAlphaAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"blendDestAlpha", &PShaderGroupPass::s_blendDestAlphaAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"blendOpAlpha", &PShaderGroupPass::s_blendOpAlphaAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"alphaTestEnable", &PShaderGroupPass::s_alphaTestEnableAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"alphaTestFunc", &PShaderGroupPass::s_alphaTestFuncAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"alphaTestRef", &PShaderGroupPass::s_alphaTestRefAttributeIndex, PAttribute::PATTRIBUTE_FLOAT},
    {"alphaToCoverageEnable", &PShaderGroupPass::s_alphaToCoverageEnableAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"alphaToCoverageLevel", &PShaderGroupPass::s_alphaToCoverageLevelAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"depthTestEnable", &PShaderGroupPass::s_depthTestEnableAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"depthTestFunc", &PShaderGroupPass::s_depthTestFuncAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"depthMaskEnable", &PShaderGroupPass::s_depthMaskEnableAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"cullFaceType", &PShaderGroupPass::s_cullFaceTypeAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"polyFillType", &PShaderGroupPass::s_polyFillTypeAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"polyOffsetEnable", &PShaderGroupPass::s_polyOffsetEnableAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"polyOffsetFactor", &PShaderGroupPass::s_polyOffsetFactorAttributeIndex, PAttribute::PATTRIBUTE_FLOAT},
    {"polyOffsetUnits", &PShaderGroupPass::s_polyOffsetUnitsAttributeIndex, PAttribute::PATTRIBUTE_FLOAT},
    {"colorMaskRed", &PShaderGroupPass::s_colorMaskRedAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"colorMaskGreen", &PShaderGroupPass::s_colorMaskGreenAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"colorMaskBlue", &PShaderGroupPass::s_colorMaskBlueAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"colorMaskAlpha", &PShaderGroupPass::s_colorMaskAlphaAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"stencilMode", &PShaderGroupPass::s_stencilModeAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"2SidedStencilFrontFunc", &PShaderGroupPass::s_2SidedStencilFrontFuncAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"2SidedStencilFrontRef", &PShaderGroupPass::s_2SidedStencilFrontRefAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"2SidedStencilFrontMask", &PShaderGroupPass::s_2SidedStencilFrontMaskAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"2SidedStencilFrontFailOp", &PShaderGroupPass::s_2SidedStencilFrontFailOpAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"2SidedStencilFrontZFailOp", &PShaderGroupPass::s_2SidedStencilFrontZFailOpAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"2SidedStencilFrontZPassOp", &PShaderGroupPass::s_2SidedStencilFrontZPassOpAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"2SidedStencilFrontStencilMask", &PShaderGroupPass::s_2SidedStencilFrontStencilMaskAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"2SidedStencilBackFunc", &PShaderGroupPass::s_2SidedStencilBackFuncAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"2SidedStencilBackRef", &PShaderGroupPass::s_2SidedStencilBackRefAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"2SidedStencilBackMask", &PShaderGroupPass::s_2SidedStencilBackMaskAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"2SidedStencilBackFailOp", &PShaderGroupPass::s_2SidedStencilBackFailOpAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"2SidedStencilBackZFailOp", &PShaderGroupPass::s_2SidedStencilBackZFailOpAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"2SidedStencilBackZPassOp", &PShaderGroupPass::s_2SidedStencilBackZPassOpAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"2SidedStencilBackStencilMask", &PShaderGroupPass::s_2SidedStencilBackStencilMaskAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"normalizeEnable", &PShaderGroupPass::s_normalizeEnableAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"passConfigMaskLow", &PShaderGroupPass::s_passConfigMaskLowAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"passConfigMaskHigh", &PShaderGroupPass::s_passConfigMaskHighAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"polySmoothEnable", &PShaderGroupPass::s_polySmoothEnableAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"coupleVertexAndPixelProgram", &PShaderGroupPass::s_coupleVertexAndPixelProgramAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPShaderInstanceElementAttributes[] = {
    {"shaderGroup", &PShaderInstance::s_shaderGroupAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"parameterCount", &PShaderInstance::s_parameterCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"parameterSavedCount", &PShaderInstance::s_parameterSavedCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"renderSortPriority", &PShaderInstance::s_renderSortPriorityAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPShaderParameterValueShaderParameterValueElementAttributes[] = {
    {"parameterID", &PShaderParameterValue::s_parameterIDAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"type", &PShaderParameterValue::s_typeAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"format", &PShaderParameterValue::s_formatAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"custom", &PShaderParameterValue::s_customAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"texture", &PShaderParameterValue::s_textureAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"light", &PShaderParameterValue::s_lightAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"object", &PShaderParameterValue::s_objectAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPShaderParameterDefinitionShaderParameterElementAttributes[] = {
    {"name", &PShaderParameterDefinition::s_nameAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"type", &PShaderParameterDefinition::s_typeAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"format", &PShaderParameterDefinition::s_formatAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPShaderProgramCodeElementAttributes[] = {
    {"codeSize", &PShaderProgramCode::s_codeSizeAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"codeType", &PShaderProgramCode::s_codeTypeAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"profileType", &PShaderProgramCode::s_profileTypeAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"profile", &PShaderProgramCode::s_profileAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"codeEntry", &PShaderProgramCode::s_codeEntryAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"parameterCount", &PShaderProgramCode::s_parameterCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"streamCount", &PShaderProgramCode::s_streamCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPShaderProgramCodeCgStreamElementAttributes[] = {
    {"cgStreamName", &PShaderProgramCode::s_cgStreamNameAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"cgStreamDataType", &PShaderProgramCode::s_cgStreamDataTypeAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"cgStreamRenderType", &PShaderProgramCode::s_cgStreamRenderTypeAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPShaderProgramElementAttributes[] = {
    {"codeCount", &PShaderProgram::s_codeCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPSkinNodeElementAttributes[] = {
    {"jointCount", &PSkinNode::s_jointCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"skeleton", &PSkinNode::s_skeletonAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"updateBounds", &PSkinNode::s_updateBoundsAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPSkinNodeSkinJointElementAttributes[] = {
    {"joint", &PSkinNode::s_jointAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPTextureElementAttributes[] = {
    {"width", &PTexture::s_widthAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"height", &PTexture::s_heightAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"depth", &PTexture::s_depthAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"texelFormat", &PTexture::s_texelFormatAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"transient", &PTexture::s_transientAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"wrapS", &PTexture::s_wrapSAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"wrapT", &PTexture::s_wrapTAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"wrapR", &PTexture::s_wrapRAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"minFilter", &PTexture::s_minFilterAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"magFilter", &PTexture::s_magFilterAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"automipmap", &PTexture::s_automipmapAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"numberMipMapLevels", &PTexture::s_numberMipMapLevelsAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"msaaType", &PTexture::s_msaaTypeAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"gammaRemapR", &PTexture::s_gammaRemapRAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"gammaRemapG", &PTexture::s_gammaRemapGAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"gammaRemapB", &PTexture::s_gammaRemapBAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"gammaRemapA", &PTexture::s_gammaRemapAAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"enableCompare", &PTexture::s_enableCompareAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"maxAnisotropy", &PTexture::s_maxAnisotropyAttributeIndex, PAttribute::PATTRIBUTE_FLOAT},
    {"lodBias", &PTexture::s_lodBiasAttributeIndex, PAttribute::PATTRIBUTE_FLOAT},
    {"enableVertexTexture", &PTexture::s_enableVertexTextureAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"borderColor", &PTexture::s_borderColorAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"imageBlockCount", &PTexture::s_imageBlockCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"mipZeroAbsent", &PTexture::s_mipZeroAbsentAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPTextureImageBlockElementAttributes[] = {
    {"typename", &PTextureImageBlock::s_typenameAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"size", &PTextureImageBlock::s_sizeAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPXMLParserFileElementAttributes[] = {
    {"version", &PXMLParser::s_versionAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPCoreDX11ShaderElementAttributes[] = {
    {"passCount", &PCoreDX11Shader::s_passCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPCoreDX11ShaderDxPassElementAttributes[] = {
    {"rtmask", &PCoreDX11Shader::s_rtmaskAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"clear", &PCoreDX11Shader::s_clearAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPCoreDX11StateElementAttributes[] = {
    {"blendEnabled", &PCoreDX11State::s_blendEnabledAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"blendSource", &PCoreDX11State::s_blendSourceAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"blendDestination", &PCoreDX11State::s_blendDestinationAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"blendOperation", &PCoreDX11State::s_blendOperationAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"alphaTestRef", &PCoreDX11State::s_alphaTestRefAttributeIndex, PAttribute::PATTRIBUTE_FLOAT},
    {"separateAlphaBlendEnabled", &PCoreDX11State::s_separateAlphaBlendEnabledAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"blendSourceAlpha", &PCoreDX11State::s_blendSourceAlphaAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"blendDestinationAlpha", &PCoreDX11State::s_blendDestinationAlphaAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"blendOperationAlpha", &PCoreDX11State::s_blendOperationAlphaAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"alphaToCoverageEnabled", &PCoreDX11State::s_alphaToCoverageEnabledAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"depthTestEnabled", &PCoreDX11State::s_depthTestEnabledAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"depthTestFunc", &PCoreDX11State::s_depthTestFuncAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"depthMaskEnabled", &PCoreDX11State::s_depthMaskEnabledAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"cullMode", &PCoreDX11State::s_cullModeAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"stencilEnabled", &PCoreDX11State::s_stencilEnabledAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"stencilTwoSidedEnabled", &PCoreDX11State::s_stencilTwoSidedEnabledAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"stencilFunc", &PCoreDX11State::s_stencilFuncAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"stencilFuncRef", &PCoreDX11State::s_stencilFuncRefAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"stencilFuncMask", &PCoreDX11State::s_stencilFuncMaskAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"stencilOpFail", &PCoreDX11State::s_stencilOpFailAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"stencilOpZFail", &PCoreDX11State::s_stencilOpZFailAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"stencilOpZPass", &PCoreDX11State::s_stencilOpZPassAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"stencilBackFunc", &PCoreDX11State::s_stencilBackFuncAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"stencilBackFuncRef", &PCoreDX11State::s_stencilBackFuncRefAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"stencilBackFuncMask", &PCoreDX11State::s_stencilBackFuncMaskAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"stencilBackOpFail", &PCoreDX11State::s_stencilBackOpFailAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"stencilBackOpZFail", &PCoreDX11State::s_stencilBackOpZFailAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"stencilBackOpZPass", &PCoreDX11State::s_stencilBackOpZPassAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"stencilMask", &PCoreDX11State::s_stencilMaskAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"polygonOffsetEnabled", &PCoreDX11State::s_polygonOffsetEnabledAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"polygonOffsetFactor", &PCoreDX11State::s_polygonOffsetFactorAttributeIndex, PAttribute::PATTRIBUTE_FLOAT},
    {"polygonOffsetUnits", &PCoreDX11State::s_polygonOffsetUnitsAttributeIndex, PAttribute::PATTRIBUTE_FLOAT},
    {"colorMaskR", &PCoreDX11State::s_colorMaskRAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"colorMaskG", &PCoreDX11State::s_colorMaskGAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"colorMaskB", &PCoreDX11State::s_colorMaskBAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"colorMaskA", &PCoreDX11State::s_colorMaskAAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"fillMode", &PCoreDX11State::s_fillModeAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPLODRenderInstancesElementAttributes[] = {
    {"lodCount", &PLODRenderInstances::s_lodCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPLODRenderInstancesLodRenderInstanceListElementAttributes[] = {
    {"lod", &PLODRenderInstances::s_lodAttributeIndex, PAttribute::PATTRIBUTE_FLOAT},
};
constexpr PAttribute kPMatrixPaletteJointNodeElementAttributes[] = {
    {"matrixPalette", &PMatrixPaletteJointNode::s_matrixPaletteAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPMatrixPaletteJointRenderInstanceElementAttributes[] = {
    {"streamOffset", &PMatrixPaletteJointRenderInstance::s_streamOffsetAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"elementCountFromOffset", &PMatrixPaletteJointRenderInstance::s_elementCountFromOffsetAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"indexOffset", &PMatrixPaletteJointRenderInstance::s_indexOffsetAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"indicesCountFromOffset", &PMatrixPaletteJointRenderInstance::s_indicesCountFromOffsetAttributeIndex, PAttribute::PATTRIBUTE_INT},
    {"jointID", &PMatrixPaletteJointRenderInstance::s_jointIDAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPMatrixPaletteRenderInstanceElementAttributes[] = {
    {"jointCount", &PMatrixPaletteRenderInstance::s_jointCountAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPMatrixPaletteRenderInstanceSkinJointElementAttributes[] = {
    {"joint", &PMatrixPaletteRenderInstance::s_jointAttributeIndex, PAttribute::PATTRIBUTE_STRING},
};
constexpr PAttribute kPNLookAtDataElementAttributes[] = {
    {"roll", &::PNLookAtData::s_rollAttributeIndex, PAttribute::PATTRIBUTE_FLOAT},
};
constexpr PAttribute kPNStringObjectElementAttributes[] = {
    {"data", &::PNStringObject::s_dataAttributeIndex, PAttribute::PATTRIBUTE_STRING},
    {"size", &::PNStringObject::s_sizeAttributeIndex, PAttribute::PATTRIBUTE_INT},
};
constexpr PAttribute kPNTextureScalingObjectElementAttributes[] = {
    {"scale", &PNTextureScalingObject::s_scaleAttributeIndex, PAttribute::PATTRIBUTE_VEC4},
    {"min", &PNTextureScalingObject::s_minAttributeIndex, PAttribute::PATTRIBUTE_VEC4},
};
constexpr PAttribute kPNTextureSettingsElementAttributes[] = {
    {"realwidth", &::PNTextureSettings::s_realwidthAttributeIndex, PAttribute::PATTRIBUTE_FLOAT},
    {"realheight", &::PNTextureSettings::s_realheightAttributeIndex, PAttribute::PATTRIBUTE_FLOAT},
};
constexpr PAttribute kPNVector4ObjectElementAttributes[] = {
    {"data", &PNVector4Object::s_dataAttributeIndex, PAttribute::PATTRIBUTE_VEC4},
};

}  // namespace

constexpr PSchema::Row kRows[] = {
    {&PBinaryObject::s_element, kPBinaryObjectElementAttributes, 1, 0},
    {&PBinaryObject::s_binaryDataElement, nullptr, 0, 0},
    {&PBinaryParser::s_element, nullptr, 0, 0},
    {&PCameraNode::s_element, kPCameraNodeElementAttributes, 9, 0},
    {&PDataBlock::s_element, kPDataBlockElementAttributes, 3, 1},
    {&PDataBlock::s_streamElement, kPDataBlockStreamElementAttributes, 4, 0},
    {&PDataBlock::s_dataElement, nullptr, 0, 0},
    {&PDataBlockBuffered::s_element, nullptr, 0, 0},
    {&PDatabase::s_element, nullptr, 0, 0},
    {&PDatabase::s_libraryElement, kPDatabaseLibraryElementAttributes, 1, 0},
    {&PElement::s_terminator, nullptr, 0, 0},
    {&PFileStream::s_element, nullptr, 0, 0},
    {&PParser::s_element, nullptr, 0, 0},
    {&PJointNode::s_element, nullptr, 0, 0},
    {&PBundleNode::s_element, nullptr, 0, 0},
    {&PSkeleton::s_element, kPSkeletonElementAttributes, 1, 0},
    {&PSkeleton::s_inverseBindMatrixElement, nullptr, 0, 0},
    {&PLayerUser::s_layerElement, kPLayerUserLayerElementAttributes, 1, 0},
    {&PDatabaseRequest::s_element, nullptr, 0, 0},
    {&PBase::s_element, nullptr, 0, 0},
    {&PMemoryStream::s_element, nullptr, 0, 0},
    {&PModifierNetwork::s_element, kPModifierNetworkElementAttributes, 1, 1},
    {&PModifierNetwork::s_modifierNetworkEntryElement, kPModifierNetworkModifierNetworkEntryElementAttributes, 1, 0},
    {&PModifierNetwork::s_modifierNetworkConnectionElement, kPModifierNetworkModifierNetworkConnectionElementAttributes, 2, 0},
    {&PDynamicStream::s_element, nullptr, 0, 0},
    {&PModifierNetworkInstance::s_element, kPModifierNetworkInstanceElementAttributes, 6, 0},
    {&PModifierNetworkInstance::s_modifierNetworkInstanceDynamicStreamElement, kPModifierNetworkInstanceModifierNetworkInstanceDynamicStreamElementAttributes, 1, 0},
    {&PModifierNetworkInstance::s_modifierNetworkInstanceModifierInputElement, kPModifierNetworkInstanceModifierNetworkInstanceModifierInputElementAttributes, 2, 0},
    {&PModifierNetworkInstance::s_modifierNetworkInstanceCompileElement, kPModifierNetworkInstanceModifierNetworkInstanceCompileElementAttributes, 11, 0},
    {&PModifierNetworkInstance::s_modifierNetworkInstanceUniqueInputElement, kPModifierNetworkInstanceModifierNetworkInstanceUniqueInputElementAttributes, 3, 0},
    {&PModifierNetworkInstance::s_modifierNetworkInstanceUniqueModifierInputElement, nullptr, 0, 0},
    {&PModifierNetworkInstance::s_modifierNetworkInstanceDynamicStreamTypeElement, kPModifierNetworkInstanceModifierNetworkInstanceDynamicStreamTypeElementAttributes, 1, 0},
    {&PModifierNetworkInstance::s_modifierNetworkInstancePacketSizeIDsElement, nullptr, 0, 0},
    {&PModifierNetworkInstance::s_modifierNetworkInstancePacketSizeSourcesElement, nullptr, 0, 0},
    {&PModifierNetworkInstance::s_packetModifierInputElementSizes, nullptr, 0, 0},
    {&PModifierNetworkInstance::s_packetModifierInputRealignFlags, nullptr, 0, 0},
    {&PModifierNetworkInstance::s_packetModifierStateBlockOffsetElement, nullptr, 0, 0},
    {&PModifierNetworkInstance::s_modifierNetworkInstancePacketElement, kPModifierNetworkInstanceModifierNetworkInstancePacketElementAttributes, 2, 0},
    {&PModifierNetworkMultiInstance::s_element, kPModifierNetworkMultiInstanceElementAttributes, 1, 0},
    {&PNode::s_element, kPNodeElementAttributes, 2, 1},
    {&PNode::s_transformElement, nullptr, 0, 0},
    {&PNode::s_boundingBoxElement, nullptr, 0, 0},
    {&PObject::s_element, kPObjectElementAttributes, 1, 0},
    {&PObject::s_userDataElement, kPObjectUserDataElementAttributes, 1, 0},
    {&PRenderStream::s_element, kPRenderStreamElementAttributes, 2, 0},
    {&PRenderIndexSource::s_element, kPRenderIndexSourceElementAttributes, 5, 0},
    {&PRenderIndexSource::s_dataElement, nullptr, 0, 0},
    {&PRenderIndexSourceBuffered::s_element, nullptr, 0, 0},
    {&PRenderDataSource::s_element, kPRenderDataSourceElementAttributes, 4, 0},
    {&PRenderDataSource::s_renderDataSourcePacketsElement, kPRenderDataSourceRenderDataSourcePacketsElementAttributes, 1, 0},
    {&PRenderDataSource::s_renderDataPacketSourceElement, kPRenderDataSourceRenderDataPacketSourceElementAttributes, 1, 0},
    {&PRenderInstance::s_element, kPRenderInstanceElementAttributes, 2, 0},
    {&PRenderStreamInstance::s_element, kPRenderStreamInstanceElementAttributes, 2, 0},
    {&PRenderStreamInstance::s_renderInstanceSourceElement, kPRenderStreamInstanceRenderInstanceSourceElementAttributes, 1, 0},
    {&PRenderStreamInput::s_element, kPRenderStreamInputElementAttributes, 2, 0},
    {&PRenderStreamMultiInstance::s_element, kPRenderStreamMultiInstanceElementAttributes, 1, 0},
    {&PRenderInterface::s_element, nullptr, 0, 0},
    {&PRenderInterfaceBound::s_element, kPRenderInterfaceBoundElementAttributes, 6, 0},
    {&PRenderInterfaceBoundBuffered::s_element, kPRenderInterfaceBoundBufferedElementAttributes, 1, 0},
    {&PVisibleRenderNode::s_element, nullptr, 0, 0},
    {&PRenderNode::s_element, nullptr, 0, 0},
    {&PRootNode::s_element, nullptr, 0, 0},
    {&PSegmentSet::s_element, kPSegmentSetElementAttributes, 1, 1},
    {&PShader::s_element, kPShaderElementAttributes, 2, 0},
    {&PShaderGroup::s_element, kPShaderGroupElementAttributes, 6, 1},
    {&PShaderGroup::s_shaderStreamElement, kPShaderGroupShaderStreamElementAttributes, 2, 0},
    {&PShaderGroupPass::s_element, kPShaderGroupPassElementAttributes, 49, 0},
    {&PShaderInstance::s_element, kPShaderInstanceElementAttributes, 4, 1},
    {&PShaderParameterValue::s_shaderParameterValueElement, kPShaderParameterValueShaderParameterValueElementAttributes, 7, 0},
    {&PShaderParameterDefinition::s_shaderParameterElement, kPShaderParameterDefinitionShaderParameterElementAttributes, 3, 0},
    {&PShaderProgramCode::s_element, kPShaderProgramCodeElementAttributes, 7, 0},
    {&PShaderProgramCode::s_codeBlockElement, nullptr, 0, 0},
    {&PShaderProgramCode::s_cgStreamElement, kPShaderProgramCodeCgStreamElementAttributes, 3, 0},
    {&PShaderProgram::s_element, kPShaderProgramElementAttributes, 1, 1},
    {&PSkinNode::s_element, kPSkinNodeElementAttributes, 3, 0},
    {&PSkinNode::s_skinJointElement, kPSkinNodeSkinJointElementAttributes, 1, 0},
    {&PStream::s_element, nullptr, 0, 0},
    {&PTexture::s_element, kPTextureElementAttributes, 24, 1},
    {&PTexture::s_imageElement, nullptr, 0, 0},
    {&PTexture::s_mipmapElement, nullptr, 0, 0},
    {&PTextureImageBlock::s_element, kPTextureImageBlockElementAttributes, 2, 0},
    {&PTextureImageBlock::s_dataBlockElement, nullptr, 0, 0},
    {&PCubeMapTexture::s_element, nullptr, 0, 0},
    {&PXMLParser::s_element, nullptr, 0, 0},
    {&PXMLParser::s_xmlElement, nullptr, 0, 0},
    {&PXMLParser::s_fileElement, kPXMLParserFileElementAttributes, 1, 0},
    {&PCoreDX11RenderInterface::s_element, nullptr, 0, 0},
    {&CSRenderInstance::s_element, nullptr, 0, 0},
    {&IndirectRenderInstance::s_element, nullptr, 0, 0},
    {&PCoreDX11Shader::s_element, kPCoreDX11ShaderElementAttributes, 1, 0},
    {&PCoreDX11Shader::s_dxPassElement, kPCoreDX11ShaderDxPassElementAttributes, 2, 0},
    {&PCoreDX11State::s_element, kPCoreDX11StateElementAttributes, 37, 0},
    {&PInflateStream::s_element, nullptr, 0, 0},
    {&PLODNode::s_element, nullptr, 0, 0},
    {&PLODRenderInstances::s_element, kPLODRenderInstancesElementAttributes, 1, 0},
    {&PLODRenderInstances::s_lodRenderInstanceListElement, kPLODRenderInstancesLodRenderInstanceListElementAttributes, 1, 0},
    {&PLODVisibleRenderNode::s_element, nullptr, 0, 0},
    {&PLODRenderNode::s_element, nullptr, 0, 0},
    {&PLODSkinNode::s_element, nullptr, 0, 0},
    {&PMatrixPaletteNode::s_element, nullptr, 0, 0},
    {&PMatrixPaletteBundleNode::s_element, nullptr, 0, 0},
    {&PMatrixPaletteJointNode::s_element, kPMatrixPaletteJointNodeElementAttributes, 1, 0},
    {&PMatrixPaletteJointRenderInstance::s_element, kPMatrixPaletteJointRenderInstanceElementAttributes, 5, 0},
    {&PMatrixPaletteRenderInstance::s_element, kPMatrixPaletteRenderInstanceElementAttributes, 1, 0},
    {&PMatrixPaletteRenderInstance::s_skinJointElement, kPMatrixPaletteRenderInstanceSkinJointElementAttributes, 1, 0},
    {&::PNLookAtData::s_element, kPNLookAtDataElementAttributes, 1, 0},
    {&::PNStringObject::s_element, kPNStringObjectElementAttributes, 2, 0},
    {&::PNStringObject::s_dataElement, nullptr, 0, 0},
    {&PNTextureScalingObject::s_element, kPNTextureScalingObjectElementAttributes, 2, 0},
    {&::PNTextureSettings::s_element, kPNTextureSettingsElementAttributes, 2, 0},
    {&PNVector4Object::s_element, kPNVector4ObjectElementAttributes, 1, 0},
    {&PVertexAttributeTable::s_element, nullptr, 0, 0},
};

const PSchema::Row* PSchema::getRows() { return kRows; }

int PSchema::getRowCount() { return int(sizeof kRows / sizeof kRows[0]); }

const PSchema::Row* PSchema::findRow(const PElement& element) {
    for (const Row& row : kRows)
        if (row.record == &element) return &row;
    return nullptr;
}

void PSchema::assignLibraryIds() {
    // Plain static: it is read during static initialisation of any file.
    static bool s_assigned = false;
    if (s_assigned) return;
    s_assigned = true;
    for (const Row& row : kRows)
        for (int i = 0; i < row.attributeCount; ++i) {
            if (row.attributes[i].id) *row.attributes[i].id = PElement::s_curAttribID;
            ++PElement::s_curAttribID;
            ++PElement::m_attributeTableSize;
        }
}

void PSchema::orderLibraryElements() {
    // Unlink the registered library records, keeping the others' order...
    const Row* registered[sizeof kRows / sizeof kRows[0]];
    int count = 0;
    for (const Row& row : kRows) {
        bool found = false;
        for (PElement** link = &PElement::s_first; *link; link = &(*link)->m_next)
            if (*link == row.record) {
                *link = (*link)->m_next;
                found = true;
                break;
            }
        if (found) registered[count++] = &row;
    }
    // ...and append them newest first: the first row ends the list.
    PElement** tail = &PElement::s_first;
    while (*tail) tail = &(*tail)->m_next;
    for (int i = count - 1; i >= 0; --i) {
        auto* record = const_cast<PElement*>(registered[i]->record);  // records are never const objects
        *tail = record;
        tail = &record->m_next;
    }
    *tail = nullptr;
}

}  // namespace ZNDX
